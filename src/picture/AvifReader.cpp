#include "AvifReader.h"

#include "CannotRead.h"

#include <QCoreApplication>

#include <avif/avif.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

namespace thumbrix::picture {

namespace {

// The decoder's threads for one picture: a batch already converts several files at once.
constexpr int kMostThreads = 4;

struct DecoderRelease {
    void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};

// libavif reads the file through this as it needs it: the boxes first, the coded picture when it
// is decoded.
struct DeviceIo {
    avifIO io {};
    QIODevice* file = nullptr;
    QByteArray buffer;
};

avifResult readAt(avifIO* io, uint32_t flags, uint64_t offset, size_t size, avifROData* out)
{
    DeviceIo& self = *reinterpret_cast<DeviceIo*>(io);
    if (flags != 0)
        return AVIF_RESULT_IO_ERROR;
    const qint64 fileSize = self.file->size();
    if (offset > quint64(fileSize))
        return AVIF_RESULT_IO_ERROR;
    // At the end of the file, less than was asked for: libavif says what it makes of that.
    const qint64 wanted = std::min<qint64>(qint64(size), fileSize - qint64(offset));
    if (!self.file->seek(qint64(offset)))
        return AVIF_RESULT_IO_ERROR;
    self.buffer.resize(wanted);
    if (self.file->read(self.buffer.data(), wanted) != wanted)
        return AVIF_RESULT_IO_ERROR;
    out->data = reinterpret_cast<const uint8_t*>(self.buffer.constData());
    out->size = std::size_t(wanted);
    return AVIF_RESULT_OK;
}

// A turn of the plane as a 2 × 2 matrix on the pixels' offsets from its centre, x right, y down.
using Turn = std::array<int, 4>;

Turn times(const Turn& a, const Turn& b)
{
    return { a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
        a[2] * b[1] + a[3] * b[3] };
}

constexpr Turn kIdentity { 1, 0, 0, 1 };
constexpr Turn kClockwise { 0, -1, 1, 0 };

// Qt's turn: mirrored and flipped first, then a quarter clockwise.
Turn qtTurn(QImageIOHandler::Transformations t)
{
    const Turn mirrorFlip { t & QImageIOHandler::TransformationMirror ? -1 : 1, 0, 0,
        t & QImageIOHandler::TransformationFlip ? -1 : 1 };
    return t & QImageIOHandler::TransformationRotate90 ? times(kClockwise, mirrorFlip) : mirrorFlip;
}

// The file's rotation (a quarter anticlockwise for each of its `angle`), then its mirror, as
// one of Qt's eight turns.
QImageIOHandler::Transformations avifTurn(const avifImage& image)
{
    Turn turn = kIdentity;
    if (image.transformFlags & AVIF_TRANSFORM_IROT) {
        for (int i = 0; i < (image.irot.angle & 3); ++i)
            turn = times({ 0, 1, -1, 0 }, turn);
    }
    if (image.transformFlags & AVIF_TRANSFORM_IMIR)
        turn = times(image.imir.mode == 0 ? Turn { 1, 0, 0, -1 } : Turn { -1, 0, 0, 1 }, turn);
    for (int bits = 0; bits < 8; ++bits) {
        const QImageIOHandler::Transformations t = QImageIOHandler::Transformations::fromInt(bits);
        if (qtTurn(t) == turn)
            return t;
    }
    return {};
}

class AvifReader final : public PictureReader {
public:
    explicit AvifReader(QIODevice& file);

    QSize storedSize() const override { return crop_.size(); }
    QImageIOHandler::Transformations transformation() const override { return turn_; }
    QByteArray iccProfile() const override { return icc_; }
    ColourModel colourModel() const override
    {
        return icc_.mid(16, 4) == "GRAY" ? ColourModel::Grey : ColourModel::Rgb;
    }
    std::int64_t workingMemory() const override
    {
        // The decoder's planes: up to 16 bits a sample, four samples a pixel with alpha.
        return std::int64_t(crop_.width()) * crop_.height() * 8;
    }
    QString error() const override { return error_; }
    QImage readWhole() override;

private:
    QString failure(avifResult result) const;

    DeviceIo io_;
    std::unique_ptr<avifDecoder, DecoderRelease> decoder_;
    QRect crop_;
    QImageIOHandler::Transformations turn_;
    QByteArray icc_;
    QString error_;
};

QString AvifReader::failure(avifResult result) const
{
    const QString detail = QString::fromUtf8(decoder_->diag.error).trimmed();
    switch (result) {
    case AVIF_RESULT_OUT_OF_MEMORY:
        throw std::bad_alloc();
    case AVIF_RESULT_NO_CODEC_AVAILABLE:
        return QCoreApplication::translate("picture", "an AVIF file, and no AV1 decoder is installed");
    case AVIF_RESULT_TRUNCATED_DATA:
        return QCoreApplication::translate("picture", "the AVIF file is cut short");
    case AVIF_RESULT_IO_ERROR:
        return io_.file->errorString().isEmpty() || io_.file->isReadable()
            ? QCoreApplication::translate("picture", "the AVIF file is cut short")
            : cannotRead(*io_.file);
    case AVIF_RESULT_NO_CONTENT:
    case AVIF_RESULT_NO_AV1_ITEMS_FOUND:
        return QCoreApplication::translate("picture", "an AVIF file with no primary image");
    case AVIF_RESULT_NOT_IMPLEMENTED:
        return QCoreApplication::translate("picture", "the AVIF file uses a feature that cannot be read (%1)")
            .arg(detail.isEmpty() ? QString::fromUtf8(avifResultToString(result)) : detail);
    case AVIF_RESULT_DECODE_COLOR_FAILED:
    case AVIF_RESULT_DECODE_ALPHA_FAILED:
        return QCoreApplication::translate("picture", "the AVIF file's picture data is damaged");
    default:
        return QCoreApplication::translate("picture", "the AVIF file is damaged (%1)")
            .arg(detail.isEmpty() ? QString::fromUtf8(avifResultToString(result)) : detail);
    }
}

AvifReader::AvifReader(QIODevice& file)
    : decoder_(avifDecoderCreate())
{
    if (!decoder_)
        throw std::bad_alloc();
    io_.file = &file;
    io_.io.read = readAt;
    io_.io.sizeHint = quint64(file.size());
    io_.io.persistent = AVIF_FALSE;
    // The decoder does not free what it is lent.
    io_.io.destroy = [](avifIO*) {};
    avifDecoderSetIO(decoder_.get(), &io_.io);
    decoder_->maxThreads = std::clamp(int(std::thread::hardware_concurrency()), 1, kMostThreads);
    // The transforms are the file's word for its orientation: EXIF and XMP are not looked at.
    decoder_->ignoreExif = AVIF_TRUE;
    decoder_->ignoreXMP = AVIF_TRUE;
    // A clean aperture outside the rules is passed over, as a viewer would (checked below).
    decoder_->strictFlags = AVIF_STRICT_DISABLED;
    if (const avifResult result = avifDecoderParse(decoder_.get()); result != AVIF_RESULT_OK) {
        error_ = failure(result);
        return;
    }
    const avifImage& image = *decoder_->image;
    crop_ = QRect(0, 0, int(image.width), int(image.height));
    if (image.transformFlags & AVIF_TRANSFORM_CLAP) {
        avifCropRect rect;
        avifDiagnostics diag;
        if (avifCropRectConvertCleanApertureBox(&rect, &image.clap, image.width, image.height, image.yuvFormat, &diag))
            crop_ = QRect(int(rect.x), int(rect.y), int(rect.width), int(rect.height));
    }
    turn_ = avifTurn(image);
    icc_ = QByteArray(reinterpret_cast<const char*>(image.icc.data), qsizetype(image.icc.size));
}

QImage AvifReader::readWhole()
{
    if (!error_.isEmpty())
        return {};
    if (const avifResult result = avifDecoderNextImage(decoder_.get()); result != AVIF_RESULT_OK) {
        error_ = failure(result);
        return {};
    }
    const avifImage& image = *decoder_->image;
    if (crop_.right() >= int(image.width) || crop_.bottom() >= int(image.height)) {
        error_ = QCoreApplication::translate("picture", "the AVIF file's picture is not the size its header says");
        return {};
    }
    const bool alpha = image.alphaPlane != nullptr;
    QImage picture(int(image.width), int(image.height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull())
        throw std::bad_alloc();
    // Straight into the picture: blue, green, red, alpha is ARGB32 in memory; every depth to 8
    // bits by libavif's own conversion.
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, &image);
    rgb.format = AVIF_RGB_FORMAT_BGRA;
    rgb.depth = 8;
    rgb.alphaPremultiplied = AVIF_FALSE;
    rgb.ignoreAlpha = alpha ? AVIF_FALSE : AVIF_TRUE;
    rgb.pixels = picture.bits();
    rgb.rowBytes = uint32_t(picture.bytesPerLine());
    if (const avifResult result = avifImageYUVToRGB(&image, &rgb); result != AVIF_RESULT_OK) {
        error_ = failure(result);
        return {};
    }
    if (!alpha) {
        // The spare byte is left as libavif leaves it; RGB32 wants it opaque. Rows of 32-bit
        // pixels are never padded: one pass over the whole picture, as words.
        auto* pixel = reinterpret_cast<std::uint32_t*>(picture.bits());
        const std::size_t count = std::size_t(picture.sizeInBytes()) / 4;
        for (std::size_t i = 0; i < count; ++i)
            pixel[i] |= 0xFF000000U;
    }
    if (crop_ == picture.rect())
        return picture;
    QImage cropped = picture.copy(crop_);
    if (cropped.isNull())
        throw std::bad_alloc();
    return cropped;
}

} // namespace

// What the program finds in this reader's module.
extern "C" Q_DECL_EXPORT void thumbrixOpenReader(QIODevice& file, std::unique_ptr<PictureReader>& reader)
{
    reader = std::make_unique<AvifReader>(file);
}

} // namespace thumbrix::picture
