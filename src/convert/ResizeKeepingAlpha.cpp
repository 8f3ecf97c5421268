/*
 * Makes outputs that can carry transparency: the source is planned, read, resized to one or more
 * targets and encoded. The resizing step takes the source row by row where it can and decodes it
 * whole otherwise; the encoding step checks an icon's sides, has the pictures resized and hands
 * them to the format's writer. Where there is alpha, the colours over white and the alpha are
 * resized as two pictures through the same steps and joined last. Failures come back as text in
 * the result, and the public overloads differ in whether the caller brings a plan.
 */
#include "ResizeKeepingAlpha.h"

#include "OutputChoice.h"
#include "ResampleSettings.h"

#include "picture/IcoWriter.h"
#include "picture/PictureChannels.h"
#include "picture/PictureKeepingAlpha.h"
#include "picture/PictureRows.h"
#include "picture/PictureSurface.h"
#include "picture/PngWriter.h"
#include "picture/WebpWriter.h"
#include "resample/DrawResized.h"
#include "resample/FitSize.h"
#include "resample/GridPicture.h"
#include "resample/ResampleKeepingAlpha.h"

#include <QCoreApplication>

#include <algorithm>
#include <set>

namespace thumbrix {

namespace {

// The reason given when a drawing step fails or a reader stops without an error text of its own.
QString notEnoughMemory()
{
    return QCoreApplication::translate("convert", "there is not enough memory to convert it");
}

// The sizes a picture is fitted to: the settings' own, or a square of each side.
std::vector<TargetSize> targetsOf(const Settings& settings, const std::vector<int>& sides)
{
    // An empty list still gives one target, so the result is never empty; the callers take its
    // first element without checking.
    if (sides.empty())
        return { targetSize(settings) };
    std::vector<TargetSize> targets;
    for (const int side : sides)
        targets.push_back({ side, side, true });
    return targets;
}

// The averaging method over rows of the source, into every target at once. Opaque rows for one
// target go the BMP output's own way, which gives the same pixels faster.
AlphaKeptPictures averagedRows(
    picture::PictureRows& opened, const std::vector<TargetSize>& targets, std::int32_t rate)
{
    picture::RowSource& rows = *opened.rows;
    const RowLayout layout = rowLayoutFor(opened.transformation, rows.bottomUp());
    const QSize upright = uprightSize(rows.storedSize(), layout);
    AlphaKeptPictures result { {}, {}, opened.colourNote };
    // The reader's own error goes before the memory text, and pictures already finished are
    // dropped so that no partial set is returned.
    const auto failed = [&rows, &result]() {
        result.error = rows.error().isEmpty() ? notEnoughMemory() : rows.error();
        result.pictures.clear();
        return result;
    };
    if (!rows.hasAlpha() && targets.size() == 1) {
        picture::PictureSurface view;
        if (!drawResizedRows(targets.front(), rate, rows, layout, view))
            return failed();
        result.pictures.push_back(view.image());
        return result;
    }
    // Each target gets two grids of the same fitted size, one for the colours over white and one
    // for the alpha, and a single pass over the rows fills them all.
    std::vector<AlphaTargets> grids;
    for (const TargetSize& target : targets) {
        const FittedSize fit = fitSize(target, float(upright.width()), float(upright.height()));
        grids.push_back({ PixelGrid(fit.tw, fit.th), PixelGrid(fit.tw, fit.th) });
    }
    if (!resampleRowsKeepingAlpha(rows, layout, grids, rate))
        return failed();
    // Pictures are added in the order of the targets; the icon branch later pairs them with its
    // sides by index.
    for (const AlphaTargets& grid : grids) {
        QImage overWhite = pictureOfGrid(grid.overWhite);
        result.pictures.push_back(rows.hasAlpha()
                ? picture::pictureWithAlpha(overWhite, pictureOfGrid(grid.alpha))
                : std::move(overWhite));
    }
    return result;
}

// drawResized, the BMP output's own way, of one picture into one target.
QImage drawn(
    const QImage& picture, QSize fullSize, const TargetSize& target, Method method, std::int32_t rate)
{
    // A null image stands for a failed drawing, which the callers report as too little memory.
    picture::PictureSurface loadPic, view;
    loadPic.setPicture(picture, fullSize);
    return drawResized(target, method, rate, loadPic, view) ? view.image() : QImage();
}

// One target of a whole picture: the picture laid over white and its alpha, each drawn as the BMP
// output is.
QImage resizedWhole(
    const picture::PictureWithAlpha& loaded, const TargetSize& target, Method method, std::int32_t rate)
{
    QImage overWhite = drawn(loaded.overWhite, loaded.fullSize, target, method, rate);
    // A picture without alpha is finished here, and a failed drawing goes back as null before the
    // alpha is drawn in vain.
    if (loaded.alpha.isNull() || overWhite.isNull())
        return overWhite;
    // The alpha goes through the same target, method and rate as the colours, so that the two
    // match pixel for pixel when joined. If only the alpha fails, the result is null rather than
    // an opaque picture.
    const QImage alpha = drawn(loaded.alpha, loaded.fullSize, target, method, rate);
    return alpha.isNull() ? QImage() : picture::pictureWithAlpha(overWhite, alpha);
}

// How a source is read for one target: as planConversion plans it for that size.
picture::DecodePlan planFor(const QString& source, Method method, const TargetSize& target)
{
    // The target plays no part in an averaging plan, which is why the first of several targets can
    // stand for all.
    if (method == Method::Averaging)
        return picture::planDecode(source, { true });
    // The plain stretch asks for twice the fitted size: a fit of 100 by 50 asks for 200 by 100.
    return picture::planDecode(source, { false, [target](QSize full) {
                                            const FittedSize fit
                                                = fitSize(target, float(full.width()), float(full.height()));
                                            return QSize(2 * fit.tw, 2 * fit.th);
                                        } });
}

// A null plan means that the source is planned here. A given plan is moved from when it is used,
// so the caller must not use it again. The plain stretch uses it only for a single target, where
// the loop runs once; with several, each target gets a plan of its own.
AlphaKeptPictures resized(picture::DecodePlan* given, const QString& source, const Settings& settings,
    const std::vector<int>& sides)
{
    const std::vector<TargetSize> targets = targetsOf(settings, sides);
    const Method method = resampleMethod(settings);
    AlphaKeptPictures result;
    if (method == Method::Averaging) {
        // One reading serves every target: the filter always takes the picture at its full size.
        picture::DecodePlan own = given ? std::move(*given) : planFor(source, method, targets.front());
        // There are three outcomes: a refusal ends the conversion, rows go to the averaging pass,
        // and neither means that the same plan is decoded whole below.
        picture::PictureRows opened = picture::rowsOf(own);
        if (!opened.refusal.isEmpty())
            return { {}, opened.refusal };
        if (opened.rows)
            return averagedRows(opened, targets, settings.rate);
        const picture::PictureWithAlpha loaded = picture::decodePlannedKeepingAlpha(own);
        if (!loaded.ok())
            return { {}, loaded.error };
        result.note = loaded.note;
        for (const TargetSize& target : targets) {
            QImage picture = resizedWhole(loaded, target, method, settings.rate);
            if (picture.isNull())
                return { {}, notEnoughMemory() };
            result.pictures.push_back(std::move(picture));
        }
        return result;
    }
    for (const TargetSize& target : targets) {
        // The plain stretch reads each target at its own reduced size, as its own output would be.
        picture::DecodePlan own
            = given && targets.size() == 1 ? std::move(*given) : planFor(source, method, target);
        const picture::PictureWithAlpha loaded = picture::decodePlannedKeepingAlpha(own);
        if (!loaded.ok())
            return { {}, loaded.error };
        // Every target reads the source anew, so the note kept is that of the last reading.
        result.note = loaded.note;
        QImage picture = resizedWhole(loaded, target, method, settings.rate);
        if (picture.isNull())
            return { {}, notEnoughMemory() };
        result.pictures.push_back(std::move(picture));
    }
    return result;
}

AlphaKeptOutput encoded(picture::DecodePlan* given, const QString& source, const Settings& settings,
    picture::OutputFormat format, int quality, const std::vector<int>& iconSizes)
{
    const bool icon = format == picture::OutputFormat::Ico;
    // For formats other than an icon the list stays empty, which makes the resizing use the
    // settings' own target size.
    const std::vector<int> sides = icon ? iconSides(settings, iconSizes) : std::vector<int> {};
    if (icon) {
        // Refused before the source is read: no picture of the icon may be larger.
        for (const int side : sides)
            if (side < 1 || side > picture::kMaxIconSide)
                return { {}, {},
                    QCoreApplication::translate(
                        "convert", "an icon holds pictures of 1 to %1 pixels a side, not %2")
                        .arg(picture::kMaxIconSide)
                        .arg(side) };
    }
    const AlphaKeptPictures pictures = resized(given, source, settings, sides);
    if (!pictures.ok())
        return { {}, {}, pictures.error };
    picture::EncodedPicture file;
    // There is at least one picture here. For an icon this is the largest side, replaced below by
    // the square that the view shows.
    QImage shown = pictures.pictures.back();
    switch (format) {
    case picture::OutputFormat::Png:
        file = picture::encodePng(shown);
        break;
    case picture::OutputFormat::Webp:
        file = picture::encodeWebp(shown, picture::webpOptionsFor(quality));
        break;
    case picture::OutputFormat::Ico: {
        std::vector<QImage> squares;
        // With settings of 32 by 24 and listed sides 16 and 48, the sides are 16, 32 and 48: all
        // three go into the file, and the square of 32 becomes the shown one.
        for (std::size_t i = 0; i < sides.size(); ++i) {
            squares.push_back(picture::squareIconPicture(pictures.pictures[i], sides[i]));
            if (sides[i] == shownIconSide(settings))
                shown = squares.back();
        }
        file = picture::encodeIco(squares);
        break;
    }
    // Reached only after the source was read and resized. Where assertions are compiled out, the
    // caller gets the error text instead.
    default:
        Q_ASSERT(!"a format that keeps transparency");
        return { {}, {}, QStringLiteral("not a format that keeps transparency") };
    }
    // A writer's failure drops the shown picture too, so a result with an error holds neither
    // bytes nor image.
    if (!file.ok())
        return { {}, {}, file.error };
    return { std::move(file.bytes), std::move(shown), {}, pictures.note };
}

} // namespace

AlphaKeptPictures resizeKeepingAlpha(
    const QString& source, const Settings& settings, const std::vector<int>& sides)
{
    return resized(nullptr, source, settings, sides);
}

// The plan has to belong to this source and these settings, since nothing here compares them.
AlphaKeptPictures resizeKeepingAlpha(
    picture::DecodePlan& plan, const QString& source, const Settings& settings, const std::vector<int>& sides)
{
    return resized(&plan, source, settings, sides);
}

std::vector<int> iconSides(const Settings& settings, const std::vector<int>& listed)
{
    // The set sorts the sides and drops duplicates: 48, 16, 48 with a shown side of 32 gives 16,
    // 32, 48. The shown side is always added, so the list is never empty and the encoding finds
    // its square.
    std::set<int> sides(listed.begin(), listed.end());
    sides.insert(shownIconSide(settings));
    return { sides.begin(), sides.end() };
}

AlphaKeptOutput encodeKeepingAlpha(const QString& source, const Settings& settings,
    picture::OutputFormat format, int quality, const std::vector<int>& iconSizes)
{
    return encoded(nullptr, source, settings, format, quality, iconSizes);
}

AlphaKeptOutput encodeKeepingAlpha(picture::DecodePlan& plan, const QString& source, const Settings& settings,
    picture::OutputFormat format, int quality, const std::vector<int>& iconSizes)
{
    return encoded(&plan, source, settings, format, quality, iconSizes);
}

} // namespace thumbrix
