#pragma once

#include "RowSource.h"

#include <QIODevice>

#include <memory>
#include <optional>
#include <vector>

namespace thumbrix::picture {

/// An uncompressed 24- or 32-bit BMP file read row by row, in the order its rows lie in the file.
class BmpRowSource final : public RowSource {
public:
    struct Opened {
        std::unique_ptr<BmpRowSource> rows;
        std::optional<QSize> tooLarge; ///< of that kind, but beyond the stream limits
    };
    /// The source, when the file is of that kind, within the stream limits and holds every row its
    /// header promises; none otherwise (the whole-picture reader then judges it).
    static Opened open(std::unique_ptr<QIODevice> file);

    QSize storedSize() const override { return size_; }
    bool bottomUp() const override { return bottomUp_; }
    bool readRow(unsigned char* pixels) override;
    bool skipRow() override;
    QString error() const override { return error_; }

private:
    BmpRowSource() = default;

    std::unique_ptr<QIODevice> file_;
    QSize size_;
    bool bottomUp_ = true;
    int bytesPerPixel_ = 3;
    qint64 stride_ = 0;
    std::vector<unsigned char> row_;
    QString error_;
};

} // namespace thumbrix::picture
