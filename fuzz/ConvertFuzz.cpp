// Any bytes as a picture file, through both methods at a few target sizes: either a BMP comes
// out or a clear error, never a crash, a hang or an allocation beyond the picture limit. The
// averaging method reads JPEGs, BMPs (uncompressed or RLE), PNGs and TIFFs row by row as well:
// that must give the same pixels, and, within the limits that both paths share, fail exactly where
// the whole picture fails.
// The first byte picks the method, the fit and the size; the rest is the file.

#include "convert/ResampleSettings.h"
#include "picture/AlphaOver.h"
#include "picture/BmpWriter.h"
#include "picture/ColourProfile.h"
#include "picture/JpegRowSource.h"
#include "picture/PictureDecoder.h"
#include "picture/PictureLimits.h"
#include "picture/PictureReader.h"
#include "picture/PictureRows.h"
#include "picture/StreamLimits.h"
#include "resample/FitSize.h"
#include "resample/DrawResized.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// The same pixels, as 32-bit RGB: QImage's own == also compares the colour spaces, which a
// reader may set from a file's profile while another reader leaves them out.
bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row) {
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row), std::size_t(x.width()) * 4) != 0)
            return false;
    }
    return true;
}

// Whether a JPEG's embedded profile changes its colours from those it has without one.
bool colourChanged(const QByteArray& bytes)
{
    using namespace thumbrix::picture;
    auto device = std::make_unique<QBuffer>();
    device->setData(bytes);
    device->open(QIODevice::ReadOnly);
    const JpegRowSource jpeg(std::move(device));
    if (!jpeg.ok() || jpeg.iccProfile().isEmpty())
        return false;
    return colourStepFor(jpeg.iccProfile(), jpeg.colourModel()).conversion
        != colourStepFor({}, jpeg.colourModel()).conversion;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    using namespace thumbrix;
    const std::uint8_t choice = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    Settings s;
    const int sides[4] = { 1, 16, 64, 97 };
    s.width = sides[choice & 3];
    s.height = sides[(choice >> 2) & 3];
    s.stretch = (choice >> 4) & 1;
    s.commit = std::int16_t((choice >> 5) & 1);
    s.rate = (choice >> 6) * 33;

    // A few bytes can claim a picture of hundreds of megapixels, which the decoder then fills
    // in for seconds; those are left to the tests, so that the fuzzer's time goes to the rest.
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const picture::PictureFormat* format = picture::formatOf(buffer.peek(picture::kFormatHeadBytes));
        const QSize claimed = format ? format->open(buffer)->storedSize() : QImageReader(&buffer).size();
        if (std::int64_t(claimed.width()) * claimed.height() > 4'000'000)
            return 0;
    }

    picture::ReducedSize reduced;
    if (s.commit == 0)
        reduced = [&s](QSize full) {
            const FittedSize fit = fitSize(targetSize(s), float(full.width()), float(full.height()));
            return QSize(2 * fit.tw, 2 * fit.th);
        };
    picture::LoadedPicture picture = picture::decodePicture(bytes, qRgb(255, 255, 255), reduced);

    // JPEGs are decoded by the project's own reader, held to Qt's: at full size (the averaging
    // method) a picture it gives must be Qt's to the pixel, and one it cannot read Qt cannot either.
    // Qt's reader leaves the colours as stored: a profile that changes them is left out of it.
    if (s.commit != 0 && bytes.startsWith("\xFF\xD8") && !colourChanged(bytes)
        && (picture.ok() || picture.error.contains(QStringLiteral("cannot be read as a picture")))) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QImage qt = reader.read();
        if (qt.isNull() == picture.ok())
            std::abort();
        if (!qt.isNull() && !samePixels(qt, picture.image))
            std::abort();
    }

    picture::PictureSurface streamed;
    std::optional<bool> streamedOk;
    if (s.commit != 0) {
        auto device = std::make_unique<QBuffer>();
        device->setData(bytes);
        device->open(QIODevice::ReadOnly);
        picture::PictureRows opened = picture::openPictureRows(std::move(device));
        if (!opened.refusal.isEmpty()) // a header that claims too much: the whole picture is refused too
            streamedOk = false;
        // Row by row a picture may be larger than one read whole: only within the smaller limits
        // do both paths take the same files.
        else if (opened.rows
            && picture::fitsPictureLimits(opened.rows->storedSize().width(), opened.rows->storedSize().height())) {
            // Rows with alpha are laid over the background as the conversion lays them.
            opened.rows = picture::opaqueRows(std::move(opened.rows), qRgb(255, 255, 255));
            streamedOk = drawResizedRows(targetSize(s), s.rate, *opened.rows, rowLayoutFor(opened.transformation, opened.rows->bottomUp()), streamed);
        }
    }
    if (streamedOk && *streamedOk != picture.ok())
        std::abort();

    if (!picture.ok()) {
        if (picture.error.isEmpty())
            std::abort();
        return 0;
    }
    // What is held keeps to the limits of a picture read whole; a JPEG decoded reduced may be
    // larger itself, within the limits of one read row by row.
    if (picture.image.isNull() || !picture::fitsPictureLimits(picture.image.width(), picture.image.height())
        || !picture::fitsStreamLimits(picture.fullSize.width(), picture.fullSize.height()))
        std::abort();

    picture::PictureSurface loadPic, view;
    loadPic.setPicture(std::move(picture.image), picture.fullSize);
    if (!drawResized(targetSize(s), resampleMethod(s), s.rate, loadPic, view))
        std::abort();
    if (streamedOk && !samePixels(streamed.image(), view.image()))
        std::abort();
    const FittedSize fit = fitSize(targetSize(s), float(loadPic.scaleWidth()), float(loadPic.scaleHeight()));
    if (view.image().size() != QSize(fit.tw, fit.th))
        std::abort();
    const QByteArray bmp = picture::encodeBmp24(view.image());
    if (bmp.size() != 54 + ((fit.tw * 3 + 3) & ~3) * fit.th)
        std::abort();
    return 0;
}
