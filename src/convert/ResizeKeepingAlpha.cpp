#include "ResizeKeepingAlpha.h"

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

QString notEnoughMemory()
{
    return QCoreApplication::translate("convert", "there is not enough memory to convert it");
}

// The sizes a picture is fitted to: the settings' own, or a square of each side.
std::vector<TargetSize> targetsOf(const Settings& settings, const std::vector<int>& sides)
{
    if (sides.empty())
        return { targetSize(settings) };
    std::vector<TargetSize> targets;
    for (const int side : sides)
        targets.push_back({ side, side, true });
    return targets;
}

// The averaging method over rows of the source, into every target at once. Opaque rows for one
// target go the BMP output's own way, which gives the same pixels faster.
AlphaKeptPictures averagedRows(picture::PictureRows& opened, const std::vector<TargetSize>& targets, std::int32_t rate)
{
    picture::RowSource& rows = *opened.rows;
    const RowLayout layout = rowLayoutFor(opened.transformation, rows.bottomUp());
    const QSize upright = uprightSize(rows.storedSize(), layout);
    AlphaKeptPictures result { {}, {}, opened.colourNote };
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
    std::vector<AlphaTargets> grids;
    for (const TargetSize& target : targets) {
        const FittedSize fit = fitSize(target, float(upright.width()), float(upright.height()));
        grids.push_back({ PixelGrid(fit.tw, fit.th), PixelGrid(fit.tw, fit.th) });
    }
    if (!resampleRowsKeepingAlpha(rows, layout, grids, rate))
        return failed();
    for (const AlphaTargets& grid : grids) {
        QImage overWhite = pictureOfGrid(grid.overWhite);
        result.pictures.push_back(rows.hasAlpha()
                ? picture::pictureWithAlpha(overWhite, pictureOfGrid(grid.alpha))
                : std::move(overWhite));
    }
    return result;
}

// drawResized, the BMP output's own way, of one picture into one target.
QImage drawn(const QImage& picture, QSize fullSize, const TargetSize& target, Method method, std::int32_t rate)
{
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
    if (loaded.alpha.isNull() || overWhite.isNull())
        return overWhite;
    const QImage alpha = drawn(loaded.alpha, loaded.fullSize, target, method, rate);
    return alpha.isNull() ? QImage() : picture::pictureWithAlpha(overWhite, alpha);
}

} // namespace

AlphaKeptPictures resizeKeepingAlpha(
    const QString& source, const Settings& settings, const std::vector<int>& sides)
{
    const std::vector<TargetSize> targets = targetsOf(settings, sides);
    const Method method = resampleMethod(settings);
    if (method == Method::Averaging) {
        picture::PictureRows opened = picture::openPictureRows(source);
        if (!opened.refusal.isEmpty())
            return { {}, opened.refusal };
        if (opened.rows)
            return averagedRows(opened, targets, settings.rate);
    }
    AlphaKeptPictures result;
    picture::PictureWithAlpha loaded;
    for (const TargetSize& target : targets) {
        // The plain stretch never needs more than twice the target's pixels in each direction;
        // each target is read at its own reduced size, as its own output would be.
        if (method == Method::Plain || result.pictures.empty()) {
            picture::ReducedSize reduced;
            if (method == Method::Plain)
                reduced = [&target](QSize full) {
                    const FittedSize fit = fitSize(target, float(full.width()), float(full.height()));
                    return QSize(2 * fit.tw, 2 * fit.th);
                };
            loaded = {}; // the last target's picture goes before the next is read
            loaded = picture::loadPictureKeepingAlpha(source, reduced);
            if (!loaded.ok())
                return { {}, loaded.error };
            result.note = loaded.note;
        }
        QImage picture = resizedWhole(loaded, target, method, settings.rate);
        if (picture.isNull())
            return { {}, notEnoughMemory() };
        result.pictures.push_back(std::move(picture));
    }
    return result;
}

std::vector<int> iconSides(const Settings& settings, const std::vector<int>& listed)
{
    std::set<int> sides(listed.begin(), listed.end());
    sides.insert(std::max({ settings.width, settings.height, 1 }));
    return { sides.begin(), sides.end() };
}

AlphaKeptOutput encodeKeepingAlpha(const QString& source, const Settings& settings,
    picture::OutputFormat format, int quality, const std::vector<int>& iconSizes)
{
    const bool icon = format == picture::OutputFormat::Ico;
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
    AlphaKeptPictures resized = resizeKeepingAlpha(source, settings, icon ? sides : std::vector<int> {});
    if (!resized.ok())
        return { {}, {}, resized.error };
    picture::EncodedPicture encoded;
    QImage shown = resized.pictures.back();
    switch (format) {
    case picture::OutputFormat::Png:
        encoded = picture::encodePng(shown);
        break;
    case picture::OutputFormat::Webp:
        encoded = picture::encodeWebp(shown, picture::webpOptionsFor(quality));
        break;
    case picture::OutputFormat::Ico: {
        std::vector<QImage> squares;
        for (std::size_t i = 0; i < sides.size(); ++i)
            squares.push_back(picture::squareIconPicture(resized.pictures[i], sides[i]));
        encoded = picture::encodeIco(squares);
        shown = squares.back();
        break;
    }
    default:
        Q_ASSERT(!"a format that keeps transparency");
        return { {}, {}, QStringLiteral("not a format that keeps transparency") };
    }
    if (!encoded.ok())
        return { {}, {}, encoded.error };
    return { std::move(encoded.bytes), std::move(shown), {}, resized.note };
}

} // namespace thumbrix
