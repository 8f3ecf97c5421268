#include "PictureKeepingAlpha.h"

#include "AlphaOver.h"
#include "ColourProfile.h"
#include "PictureChannels.h"
#include "ReducedKeepingAlpha.h"
#include "TurnedUpright.h"

#include <new>

namespace thumbrix::picture {

namespace {

QImage opaque(QImage image)
{
    return image.format() == QImage::Format_RGB32 ? image
                                                  : madeOrThrow(image.convertToFormat(QImage::Format_RGB32));
}

// Each block averaged as the rows come, the alpha beside the picture laid over white.
PictureWithAlpha decodedByBlocks(DecodePlan& plan)
{
    const ColourStep colour = colourStepFor(plan.iccProfile, plan.colourModel);
    const std::unique_ptr<RowSource> rows = colouredRows(std::move(plan.rows), colour);
    ReducedWithAlpha reduced = reducedPictureKeepingAlpha(*rows, plan.reduction);
    if (reduced.overWhite.isNull())
        return { {}, {}, {}, rows->error() };
    QImage alpha = reduced.alpha.isNull() ? QImage() : turnedUpright(std::move(reduced.alpha), plan.turn);
    return { turnedUpright(std::move(reduced.overWhite), plan.turn), std::move(alpha), plan.upright, {},
        colour.note };
}

// A picture read in one piece, coloured, its alpha split off and the rest laid over white.
PictureWithAlpha splitAlpha(PictureReader& reader, QImage image, QImageIOHandler::Transformations turn)
{
    const ColourStep colour = colourStepFor(reader.iccProfile(), reader.colourModel());
    image = colouredPicture(std::move(image), colour);
    QImage alpha;
    if (image.hasAlphaChannel()) {
        alpha = turnedUpright(alphaAsGrey(image), turn);
        image = alphaOverBackground(std::move(image), qRgb(255, 255, 255));
    }
    image = opaque(turnedUpright(std::move(image), turn));
    const QSize full = image.size();
    return { std::move(image), std::move(alpha), full, {}, colour.note };
}

PictureWithAlpha decodedWhole(DecodePlan& plan)
{
    PictureReader& reader = *plan.reader;
    QImage image = reader.readWhole();
    if (image.isNull())
        return { {}, {}, {}, reader.error() };
    return splitAlpha(reader, std::move(image), plan.turn);
}

// A reduced copy the file offers (a drawing rendered small, a preview, a page) may carry alpha too.
PictureWithAlpha decodedCopy(DecodePlan& plan)
{
    PictureReader& reader = *plan.reader;
    QImage image = reader.readReduced();
    if (image.isNull())
        return { {}, {}, {}, reader.error() };
    PictureWithAlpha copy = splitAlpha(reader, std::move(image), plan.turn);
    copy.fullSize = plan.upright;
    return copy;
}

} // namespace

PictureWithAlpha decodePlannedKeepingAlpha(DecodePlan& plan)
{
    if (plan.ok() && plan.way == DecodeWay::Reduced && !plan.decoderScales)
        return decodedByBlocks(plan);
    if (plan.ok() && plan.way == DecodeWay::Reduced && plan.copy.isValid())
        return decodedCopy(plan);
    if (plan.ok() && plan.way == DecodeWay::Whole)
        return decodedWhole(plan);
    // The decoder's own scale is JPEG's, which has no alpha; the rest is decodePlanned's to refuse.
    LoadedPicture loaded = decodePlanned(plan, qRgb(255, 255, 255));
    return { std::move(loaded.image), {}, loaded.fullSize, loaded.error, loaded.note };
}

PictureWithAlpha loadPictureKeepingAlpha(const QString& path, const ReducedSize& reducedSize)
{
    DecodePlan plan = planDecode(path, { false, reducedSize });
    return decodePlannedKeepingAlpha(plan);
}

} // namespace thumbrix::picture
