#pragma once

#include "PictureReader.h"
#include "RowSource.h"

#include <QIODevice>
#include <QImage>

#include <memory>
#include <vector>

namespace thumbrix::picture {

/// A JPEG file decoded row by row, with the decoder's settings that give the same pixels as the
/// whole-picture reader: accurate integer transform, smooth upsampling, CMYK and YCCK as their
/// inks, for the colour step. Reads the file in small pieces; a progressive file's coefficients are the one
/// large buffer, which the format requires.
class JpegRowSource final : public RowSource {
public:
    /// Reads the file's header only; the source is not ok() when it cannot (error() says why).
    /// Throws std::bad_alloc when the decoder runs out of memory, here or while reading rows.
    explicit JpegRowSource(std::unique_ptr<QIODevice> file);
    /// Whether a warning of the decoder while it reads the header is told (as a Qt warning).
    enum class HeaderWarnings { Quiet, Told };
    /// The same over a file that outlives the source.
    JpegRowSource(QIODevice& file, HeaderWarnings warnings);
    ~JpegRowSource() override;

    bool ok() const { return error_.isEmpty(); }
    QSize storedSize() const override;
    bool readRow(unsigned char* pixels) override;
    bool skipRow() override;
    QString error() const override { return error_; }
    /// The embedded colour profile (empty when there is none) and the model of the rows.
    QByteArray iccProfile() const;
    ColourModel colourModel() const;
    /// The first EXIF block ("Exif\0\0" and the TIFF-structured data); empty when there is none.
    QByteArray exif() const;

    struct Decoder;

    /// What the decoder will take for itself, in bytes, judged from the header: the coefficients
    /// of a progressive file, the row buffers of any.
    std::int64_t workingMemory() const;

private:
    std::unique_ptr<QIODevice> file_;
    std::unique_ptr<Decoder> decoder_;
    QString error_;
    std::vector<unsigned char> scratch_;
};

/// A JPEG file decoded whole, as the whole-picture reader decodes it: with the same settings,
/// 8-bit grey for a greyscale file and 32-bit pixels for any other (the inks for CMYK), at
/// 1/denominator of its size (1, 2, 4 or 8) by the decoder's scaled transform. Reads the file
/// from where it stands, in small pieces. A null image and the reason when it cannot be read;
/// throws std::bad_alloc when memory runs out.
struct DecodedJpeg {
    QImage image;
    QString error;
    QByteArray iccProfile; ///< the embedded colour profile; empty when there is none
    ColourModel colourModel = ColourModel::Rgb;
};
DecodedJpeg decodeJpeg(QIODevice& file, int denominator);

} // namespace thumbrix::picture
