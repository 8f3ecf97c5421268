#include "ResampleKeepingAlpha.h"

#include "AveragingFilter.h"
#include "AveragingWindow.h"
#include "picture/AlphaOver.h"

#include <algorithm>
#include <memory>

namespace thumbrix {

namespace {

// resampleRows's filter for one target grid.
std::unique_ptr<AveragingFilter> filterInto(
    PixelGrid& target, QSize stored, const RowLayout& layout, std::int32_t Rate)
{
    const QSize upright = uprightSize(stored, layout);
    const float r = averagingRateFraction(Rate);
    std::vector<AveragingWindow> xs = averagingWindows(upright.width(), target.upperX(), r);
    std::vector<AveragingWindow> ys = averagingWindows(upright.height(), target.upperY(), r);
    std::vector<AveragingWindow> along = layout.rowsAreColumns ? std::move(ys) : std::move(xs);
    std::vector<AveragingWindow> across = layout.rowsAreColumns ? std::move(xs) : std::move(ys);
    if (layout.alongMirrored)
        along = mirroredWindows(std::move(along), stored.width());
    const std::size_t lastAcross = across.size() - 1;
    if (layout.acrossMirrored) {
        across = mirroredWindows(std::move(across), stored.height());
        std::reverse(across.begin(), across.end());
    }
    return std::make_unique<AveragingFilter>(stored.width(), stored.height(), std::move(along),
        std::move(across), [&target, layout, lastAcross](std::size_t m, const std::vector<PixelCell>& cells) {
            const auto a = std::int64_t(layout.acrossMirrored ? lastAcross - m : m);
            for (std::size_t i = 0; i < cells.size(); ++i) {
                PixelCell& out
                    = layout.rowsAreColumns ? target(a, std::int64_t(i)) : target(std::int64_t(i), a);
                out.red = cells[i].red;
                out.green = cells[i].green;
                out.blue = cells[i].blue;
            }
        });
}

} // namespace

bool resampleRowsKeepingAlpha(
    picture::RowSource& rows, const RowLayout& layout, std::vector<AlphaTargets>& targets, std::int32_t Rate)
{
    const QSize stored = rows.storedSize();
    if (stored.width() < 1 || stored.height() < 1)
        return false;
    const bool opaque = !rows.hasAlpha();
    std::vector<std::unique_ptr<AveragingFilter>> overWhite, alpha;
    for (AlphaTargets& target : targets) {
        if (target.overWhite.upperX() < 1 || target.overWhite.upperY() < 1)
            return false;
        overWhite.push_back(filterInto(target.overWhite, stored, layout, Rate));
        // Opaque rows leave the alpha grids as they are.
        if (!opaque)
            alpha.push_back(filterInto(target.alpha, stored, layout, Rate));
    }
    const std::size_t width = std::size_t(stored.width());
    std::vector<PixelCell> row(width), alphaRow(width);
    for (int t = 0; t < stored.height(); ++t) {
        // Both filters of a target want the same rows: they have the same windows.
        const bool wanted
            = std::any_of(overWhite.begin(), overWhite.end(), [](const auto& f) { return f->wantsRow(); });
        // Every row is read, needed or not: a file damaged further on fails here as it does whole.
        if (!(wanted ? rows.readRow(reinterpret_cast<unsigned char*>(row.data())) : rows.skipRow()))
            return false;
        if (wanted && !opaque) {
            for (std::size_t p = 0; p < width; ++p)
                alphaRow[p] = { row[p].spare, row[p].spare, row[p].spare, 255 };
            picture::alphaOverBackground(
                reinterpret_cast<unsigned char*>(row.data()), stored.width(), qRgb(255, 255, 255));
        }
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const bool takes = wanted && overWhite[i]->wantsRow();
            if (takes)
                overWhite[i]->takeRow(row.data());
            else
                overWhite[i]->skipRow();
            if (opaque)
                continue;
            if (takes)
                alpha[i]->takeRow(alphaRow.data());
            else
                alpha[i]->skipRow();
        }
    }
    return std::all_of(overWhite.begin(), overWhite.end(), [](const auto& f) { return f->finished(); });
}

} // namespace thumbrix
