#include "PictureDecoder.h"

#include "host/FileSystem.h"
#include "JpegEnd.h"
#include "AlphaOver.h"
#include "CannotRead.h"
#include "ColourProfile.h"
#include "JpegRowSource.h"
#include "PictureReader.h"
#include "PictureLimits.h"
#include "ReducedRows.h"
#include "StreamLimits.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cstdint>
#include <new>

namespace thumbrix::picture {

namespace {

// Qt refuses images above its allocation limit; ours is the pixel limit, with room for it.
const bool allocationLimitSet = [] {
    QImageReader::setAllocationLimit(kReaderAllocationLimitMiB);
    return true;
}();

// Enough for every header that is checked before decoding.
constexpr qint64 kHeadBytes = 64;

// Qt gives a null image when it cannot have the memory for one: a shortage like any other.
QImage madeOrThrow(QImage image)
{
    if (image.isNull())
        throw std::bad_alloc();
    return image;
}

// Whether a picture of this size and format can be had now; it is let go again at once.
bool madePicture(QSize size, QImage::Format format)
{
    return !QImage(size, format == QImage::Format_Invalid ? QImage::Format_ARGB32 : format).isNull();
}

QImage opaque(QImage image, QRgb background)
{
    if (!image.hasAlphaChannel())
        return image.format() == QImage::Format_RGB32
            ? image
            : madeOrThrow(image.convertToFormat(QImage::Format_RGB32));
    QImage flat = madeOrThrow(QImage(image.size(), QImage::Format_RGB32));
    flat.fill(background);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

QString tooLarge(std::int64_t width, std::int64_t height)
{
    return QCoreApplication::translate(
        "picture", "the picture is %1 × %2 pixels; a picture may have at most %3 pixels a side")
        .arg(width)
        .arg(height)
        .arg(kMaxPictureSide);
}

bool swapsSides(QImageIOHandler::Transformations t)
{
    return t & QImageIOHandler::TransformationRotate90;
}

// Mirrored or flipped first, then turned a quarter clockwise, as the orientation tag asks.
QImage turnedUpright(QImage image, QImageIOHandler::Transformations t)
{
    if (t & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        image = image.mirrored(
            t & QImageIOHandler::TransformationMirror, t & QImageIOHandler::TransformationFlip);
    if (t & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// JPEGs are decoded here rather than by Qt's reader, with its settings and so its pixels (the
// decoder's 1/2, 1/4 or 1/8 scale, then a smooth scaling to the reduced size, then the turn
// upright): fed from a file, that reader hands the decoder 4 KB at a time, which keeps it off its
// fast path.
LoadedPicture decodedJpeg(QIODevice& file, int denominator, QSize reduced,
    QImageIOHandler::Transformations turn, QSize fullSize, QRgb background)
{
    if (!file.seek(0))
        return { {}, {}, cannotRead(file) };
    DecodedJpeg decoded = decodeJpeg(file, denominator);
    if (decoded.image.isNull())
        return { {}, {}, decoded.error };
    const ColourStep colour = colourStepFor(decoded.iccProfile, decoded.colourModel);
    QImage image = colouredPicture(std::move(decoded.image), colour);
    if (reduced.isValid() && image.size() != reduced)
        image = madeOrThrow(image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return { opaque(madeOrThrow(turnedUpright(std::move(image), turn)), background), fullSize, {},
        colour.note };
}

// A file of a format that a reader of this folder reads: header, limits, pixels, then the turn
// upright and the background, each done here once for every such format. A picture read by rows
// may be held reduced, when a reduced size is allowed: each block of pixels averaged as the rows
// come, so that no more than the reduced picture is ever held.
LoadedPicture decodedByReader(
    const PictureFormat& format, QIODevice& file, QRgb background, const ReducedSize& reducedSize)
{
    const std::unique_ptr<PictureReader> reader = format.open(file);
    if (!reader->error().isEmpty())
        return { {}, {}, reader->error() };
    const QSize stored = reader->storedSize();
    const QImageIOHandler::Transformations turn = reader->transformation();
    const QSize upright = swapsSides(turn) ? stored.transposed() : stored;
    bool reducedWhole = false;
    if (reducedSize && fitsStreamLimits(stored.width(), stored.height())) {
        const QSize wanted = reducedSize(upright);
        reducedWhole = reader->allowReduced(swapsSides(turn) ? wanted.transposed() : wanted);
        const int factor = reductionFactor(stored, swapsSides(turn) ? wanted.transposed() : wanted);
        const std::int64_t heldWidth = (std::int64_t(stored.width()) + factor - 1) / factor;
        const std::int64_t heldHeight = (std::int64_t(stored.height()) + factor - 1) / factor;
        if (factor > 1 && fitsPictureLimits(heldWidth, heldHeight)) {
            if (std::unique_ptr<RowSource> rows = reader->takeRows()) {
                const ColourStep colour = colourStepFor(reader->iccProfile(), reader->colourModel());
                rows = opaqueRows(colouredRows(std::move(rows), colour), background);
                QImage image = reducedPicture(*rows, factor);
                if (image.isNull())
                    return { {}, {}, rows->error() };
                return { madeOrThrow(turnedUpright(std::move(image), turn)), upright, {}, colour.note };
            }
            if (!reader->error().isEmpty())
                return { {}, {}, reader->error() };
        }
    }
    if (!fitsPictureLimits(stored.width(), stored.height()))
        return { {}, {}, tooLarge(stored.width(), stored.height()) };
    QImage image = reader->readWhole();
    if (image.isNull())
        return { {}, {}, reader->error() };
    // After the pixels: a picture inside another file brings its profile with it.
    const ColourStep colour = colourStepFor(reader->iccProfile(), reader->colourModel());
    image = colouredPicture(std::move(image), colour);
    if (image.hasAlphaChannel())
        image = alphaOverBackground(std::move(image), background);
    image = madeOrThrow(turnedUpright(std::move(image), turn));
    const QSize full = reducedWhole ? upright : image.size();
    return { opaque(std::move(image), background), full, {}, colour.note };
}

} // namespace

LoadedPicture decodePicture(QIODevice& file, QRgb background, const ReducedSize& reducedSize)
{
    (void)allocationLimitSet;
    const qint64 size = file.size();
    if (size == 0)
        return { {}, {}, QCoreApplication::translate("picture", "the file is empty") };

    const QByteArray head = file.peek(kHeadBytes);
    if (const PictureFormat* format = formatOf(head))
        return decodedByReader(*format, file, background, reducedSize);

    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    // Shorter than any picture's header: not one of some kind not read, but no picture at all.
    constexpr qint64 kShortestHeader = 12;
    if (format.isEmpty() && size < kShortestHeader)
        return { {}, {}, QCoreApplication::translate("picture", "the file is too short to be a picture") };
    // BMP files and icons are the BMP and icon readers' alone, whatever Qt's reader takes for one.
    if (format.isEmpty() || format == "bmp" || format == "ico" || format == "cur")
        return { {}, {},
            QCoreApplication::translate("picture",
                "it is not a readable picture (the formats read are BMP, JPEG, icons, PNG, GIF, WebP, "
                "TIFF, HEIC, HEIF, AVIF, JPEG XL, SVG and camera raw files)") };
    // A cut-off JPEG would decode with its missing part grey: refused, so that no half picture
    // passes for a thumbnail.
    if (format == "jpeg" && jpegHasEnd(file) == false)
        return { {}, {},
            QCoreApplication::translate("picture", "the JPEG file is cut short (its end is missing)") };

    const QSize stored = reader.size();
    // Qt's reader says only "Unable to read image data" of a header it refuses; the decoder
    // tells why (a 12-bit or lossless file, a damaged frame).
    if (const qint64 at = file.pos(); format == "jpeg" && !stored.isValid() && file.seek(0)) {
        if (const QString error = jpegHeaderError(file); !error.isEmpty())
            return { {}, {}, error };
        file.seek(at);
    }
    const bool sidesSwap = swapsSides(reader.transformation());
    const QSize upright = sidesSwap ? stored.transposed() : stored;

    int denominator = 1;
    QSize reduced;
    if (format == "jpeg" && reducedSize && stored.isValid()) {
        // The decoder scales by 1/2, 1/4 or 1/8 at almost no cost; take the smallest that
        // still gives what was asked for.
        const QSize wanted = reducedSize(upright);
        const QSize need = sidesSwap ? wanted.transposed() : wanted;
        for (int d : { 8, 4, 2 }) {
            reduced = QSize(stored.width() / d, stored.height() / d);
            if (reduced.width() >= need.width() && reduced.height() >= need.height() && !reduced.isEmpty()) {
                denominator = d;
                break;
            }
        }
    }
    if (stored.isValid()) {
        // A JPEG decoded reduced is held only at its reduced size (rounded up by the decoder):
        // that is what the picture limits bound, within the limits of the decoder itself.
        const std::int64_t heldWidth = (std::int64_t(stored.width()) + denominator - 1) / denominator;
        const std::int64_t heldHeight = (std::int64_t(stored.height()) + denominator - 1) / denominator;
        if (denominator > 1 && !fitsStreamLimits(stored.width(), stored.height()))
            return { {}, {}, beyondStreamLimits(stored.width(), stored.height()) };
        if (!fitsPictureLimits(heldWidth, heldHeight))
            return { {}, {}, tooLarge(stored.width(), stored.height()) };
    }
    if (format == "jpeg" && stored.isValid())
        return decodedJpeg(file, denominator, denominator == 1 ? QSize() : reduced, reader.transformation(),
            upright, background);

    QImage image = reader.read();
    if (image.isNull()) {
        // Qt's readers give no reason of their own when the memory for the picture cannot be had:
        // a picture of that size that cannot be made now is that shortage.
        if (stored.isValid() && !madePicture(stored, reader.imageFormat()))
            throw std::bad_alloc();
        const QString reason = reader.errorString();
        return { {}, {},
            QCoreApplication::translate("picture", "it cannot be read as a picture (%1)").arg(reason) };
    }
    const QSize fullSize = stored.isValid() ? upright : image.size();
    // Another kind Qt's reader knows (a portable pixmap named .jpg, say) may carry a profile.
    const ColourStep colour = colourStepFor(image.colorSpace().iccProfile(), ColourModel::Rgb);
    image = colouredPicture(std::move(image), colour);
    return { opaque(std::move(image), background), fullSize, {}, colour.note };
}

LoadedPicture decodePicture(const QByteArray& bytes, QRgb background, const ReducedSize& reducedSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodePicture(buffer, background, reducedSize);
}

LoadedPicture loadPicture(const QString& path, QRgb background, const ReducedSize& reducedSize)
{
    switch (host::pathKind(path)) {
    case host::PathKind::Missing:
        return { {}, {}, QCoreApplication::translate("picture", "the file does not exist") };
    case host::PathKind::Folder:
        return { {}, {}, QCoreApplication::translate("picture", "it is a folder") };
    case host::PathKind::Other:
        // Opening a pipe would wait for a writer, for ever.
        return { {}, {},
            QCoreApplication::translate(
                "picture", "it is not a regular file (a pipe, a device or a socket)") };
    default:
        break;
    }
    const host::OpenedFile file = host::openFileForReading(path, kReadWholeBytes);
    if (!file.device)
        return { {}, {},
            file.readError.isEmpty()
                ? QCoreApplication::translate("picture", "the file cannot be opened (%1)").arg(file.openError)
                : QCoreApplication::translate("picture", "the file cannot be read (%1)").arg(file.readError) };
    return decodePicture(*file.device, background, reducedSize);
}

} // namespace thumbrix::picture
