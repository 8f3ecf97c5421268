#include "PictureDecoder.h"

#include "AlphaOver.h"
#include "ColourProfile.h"
#include "ReducedRows.h"
#include "TurnedUpright.h"

#include <QBuffer>
#include <QPainter>

#include <new>

namespace thumbrix::picture {

namespace {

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

// The picture the reader gave, in the output's colours and laid over the background; the note on
// its colours. Asked of the reader after the pixels: a picture inside another file brings its
// profile with it.
QString colouredOverBackground(QImage& image, const PictureReader& reader, QRgb background)
{
    const ColourStep colour = colourStepFor(reader.iccProfile(), reader.colourModel());
    image = colouredPicture(std::move(image), colour);
    if (image.hasAlphaChannel())
        image = alphaOverBackground(std::move(image), background);
    return colour.note;
}

// The decoder's own 1/2, 1/4 or 1/8 scale, then a smooth scaling to the reduced size rounded
// down, then the turn upright.
LoadedPicture decodedScaled(DecodePlan& plan, QRgb background)
{
    PictureReader& reader = *plan.reader;
    QImage image = reader.readScaled(plan.reduction);
    if (image.isNull())
        return { {}, {}, reader.error() };
    const ColourStep colour = colourStepFor(reader.iccProfile(), reader.colourModel());
    image = colouredPicture(std::move(image), colour);
    const QSize reduced(plan.stored.width() / plan.reduction, plan.stored.height() / plan.reduction);
    if (image.size() != reduced)
        image = madeOrThrow(image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return { opaque(turnedUpright(std::move(image), plan.turn), background), plan.upright, {}, colour.note };
}

// A copy the file offers, taken as it is: the stretch to the target starts from it.
LoadedPicture decodedCopy(DecodePlan& plan, QRgb background)
{
    PictureReader& reader = *plan.reader;
    QImage image = reader.readReduced();
    if (image.isNull())
        return { {}, {}, reader.error() };
    const QString note = colouredOverBackground(image, reader, background);
    return { opaque(turnedUpright(std::move(image), plan.turn), background), plan.upright, {}, note };
}

// Each block of pixels averaged as the rows come, so that no more than the reduced picture is
// ever held.
LoadedPicture decodedByBlocks(DecodePlan& plan, QRgb background)
{
    const ColourStep colour = colourStepFor(plan.iccProfile, plan.colourModel);
    std::unique_ptr<RowSource> rows = opaqueRows(colouredRows(std::move(plan.rows), colour), background);
    QImage image = reducedPicture(*rows, plan.reduction);
    if (image.isNull())
        return { {}, {}, rows->error() };
    return { turnedUpright(std::move(image), plan.turn), plan.upright, {}, colour.note };
}

LoadedPicture decodedWhole(DecodePlan& plan, QRgb background)
{
    PictureReader& reader = *plan.reader;
    QImage image = reader.readWhole();
    if (image.isNull())
        return { {}, {}, reader.error() };
    const QString note = colouredOverBackground(image, reader, background);
    image = turnedUpright(std::move(image), plan.turn);
    const QSize full = image.size();
    return { opaque(std::move(image), background), full, {}, note };
}

} // namespace

LoadedPicture decodePlanned(DecodePlan& plan, QRgb background)
{
    if (!plan.ok())
        return { {}, {}, plan.error };
    switch (plan.way) {
    case DecodeWay::Reduced:
        if (plan.copy.isValid())
            return decodedCopy(plan, background);
        return plan.decoderScales ? decodedScaled(plan, background) : decodedByBlocks(plan, background);
    case DecodeWay::Whole:
        return decodedWhole(plan, background);
    case DecodeWay::Rows:
        break;
    }
    return { {}, {}, QStringLiteral("a plan for rows is read by its rows") };
}

LoadedPicture decodePicture(QIODevice& file, QRgb background, const ReducedSize& reducedSize)
{
    DecodePlan plan = planDecode(file, { false, reducedSize });
    return decodePlanned(plan, background);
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
    DecodePlan plan = planDecode(path, { false, reducedSize });
    return decodePlanned(plan, background);
}

} // namespace thumbrix::picture
