#include "PictureKeepingAlpha.h"

#include "AlphaOver.h"
#include "ColourProfile.h"
#include "PictureChannels.h"
#include "PictureLimits.h"
#include "PictureReader.h"
#include "ReducedKeepingAlpha.h"
#include "ReducedRows.h"
#include "StreamLimits.h"
#include "host/FileSystem.h"

#include <QCoreApplication>
#include <QTransform>

#include <new>

namespace thumbrix::picture {

namespace {

QImage madeOrThrow(QImage image)
{
    if (image.isNull())
        throw std::bad_alloc();
    return image;
}

bool swapsSides(QImageIOHandler::Transformations t)
{
    return t & QImageIOHandler::TransformationRotate90;
}

// Mirrored or flipped first, then turned a quarter clockwise, as loadPicture turns a picture.
QImage turnedUpright(QImage image, QImageIOHandler::Transformations t)
{
    if (t & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        image = image.mirrored(
            t & QImageIOHandler::TransformationMirror, t & QImageIOHandler::TransformationFlip);
    if (t & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return madeOrThrow(std::move(image));
}

QImage opaque(QImage image)
{
    return image.format() == QImage::Format_RGB32 ? image
                                                  : madeOrThrow(image.convertToFormat(QImage::Format_RGB32));
}

// loadPicture's reading of a file of a format in the readers' table, step for step, with the
// alpha split off before the picture is laid over white.
PictureWithAlpha decodedKeepingAlpha(
    const PictureFormat& format, QIODevice& file, const ReducedSize& reducedSize)
{
    const QRgb white = qRgb(255, 255, 255);
    const std::unique_ptr<PictureReader> reader = format.open(file);
    if (!reader->error().isEmpty())
        return { {}, {}, {}, reader->error() };
    const QSize stored = reader->storedSize();
    const QImageIOHandler::Transformations turn = reader->transformation();
    const QSize upright = swapsSides(turn) ? stored.transposed() : stored;
    if (reducedSize && fitsStreamLimits(stored.width(), stored.height())) {
        const QSize wanted = reducedSize(upright);
        const int factor = reductionFactor(stored, swapsSides(turn) ? wanted.transposed() : wanted);
        const std::int64_t heldWidth = (std::int64_t(stored.width()) + factor - 1) / factor;
        const std::int64_t heldHeight = (std::int64_t(stored.height()) + factor - 1) / factor;
        if (factor > 1 && fitsPictureLimits(heldWidth, heldHeight)) {
            if (std::unique_ptr<RowSource> rows = reader->takeRows()) {
                const ColourStep colour = colourStepFor(reader->iccProfile(), reader->colourModel());
                rows = colouredRows(std::move(rows), colour);
                ReducedWithAlpha reduced = reducedPictureKeepingAlpha(*rows, factor);
                if (reduced.overWhite.isNull())
                    return { {}, {}, {}, rows->error() };
                QImage alpha
                    = reduced.alpha.isNull() ? QImage() : turnedUpright(std::move(reduced.alpha), turn);
                return { turnedUpright(std::move(reduced.overWhite), turn), std::move(alpha), upright, {},
                    colour.note };
            }
            if (!reader->error().isEmpty())
                return { {}, {}, {}, reader->error() };
        }
    }
    if (!fitsPictureLimits(stored.width(), stored.height()))
        return { {}, {}, {},
            QCoreApplication::translate(
                "picture", "the picture is %1 × %2 pixels; a picture may have at most %3 pixels a side")
                .arg(stored.width())
                .arg(stored.height())
                .arg(kMaxPictureSide) };
    QImage image = reader->readWhole();
    if (image.isNull())
        return { {}, {}, {}, reader->error() };
    const ColourStep colour = colourStepFor(reader->iccProfile(), reader->colourModel());
    image = colouredPicture(std::move(image), colour);
    QImage alpha;
    if (image.hasAlphaChannel()) {
        alpha = turnedUpright(alphaAsGrey(image), turn);
        image = alphaOverBackground(std::move(image), white);
    }
    image = opaque(turnedUpright(std::move(image), turn));
    const QSize full = image.size();
    return { std::move(image), std::move(alpha), full, {}, colour.note };
}

} // namespace

PictureWithAlpha loadPictureKeepingAlpha(const QString& path, const ReducedSize& reducedSize)
{
    // Files that no reader of the table claims hold no alpha (JPEG), and files that cannot be
    // opened are loadPicture's to refuse with its reasons.
    if (host::pathKind(path) == host::PathKind::File) {
        const host::OpenedFile file = host::openFileForReading(path, kReadWholeBytes);
        if (file.device && file.device->size() > 0)
            if (const PictureFormat* format = formatOf(file.device->peek(kFormatHeadBytes)))
                return decodedKeepingAlpha(*format, *file.device, reducedSize);
    }
    LoadedPicture loaded = loadPicture(path, qRgb(255, 255, 255), reducedSize);
    return { std::move(loaded.image), {}, loaded.fullSize, loaded.error, loaded.note };
}

} // namespace thumbrix::picture
