#pragma once

#include "RowSource.h"

#include <QIODevice>

#include <memory>
#include <vector>

namespace thumbrix::host {

/// A JPEG file decoded row by row, with the decoder's settings that give the same pixels as the
/// whole-picture reader: accurate integer transform, smooth upsampling, CMYK and YCCK turned into
/// RGB as there. Reads the file in small pieces; a progressive file's coefficients are the one
/// large buffer, which the format requires.
class JpegRowSource final : public RowSource {
public:
    /// Reads the file's header only; the source is not ok() when it cannot (error() says why).
    /// Throws std::bad_alloc when the decoder runs out of memory, here or while reading rows.
    explicit JpegRowSource(std::unique_ptr<QIODevice> file);
    ~JpegRowSource() override;

    bool ok() const { return error_.isEmpty(); }
    QSize storedSize() const override;
    bool readRow(unsigned char* pixels) override;
    bool skipRow() override;
    QString error() const override { return error_; }

    /// What the decoder will take for itself, in bytes, judged from the header: the coefficients
    /// of a progressive file, the row buffers of any.
    std::int64_t workingMemory() const;

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
    QString error_;
    std::vector<unsigned char> scratch_;
};

} // namespace thumbrix::host
