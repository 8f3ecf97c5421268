#include "ResampleKeepingAlpha.h"

#include "RowFilter.h"
#include "picture/AlphaOver.h"

#include <algorithm>
#include <memory>

namespace thumbrix {

bool resampleRowsKeepingAlpha(
    picture::RowSource& rows, const RowLayout& layout, std::vector<AlphaTargets>& targets, std::int32_t Rate)
{
    const QSize stored = rows.storedSize();
    if (stored.width() < 1 || stored.height() < 1)
        return false;
    const bool opaque = !rows.hasAlpha();
    std::vector<std::unique_ptr<AveragingFilter>> overWhite, alpha;
    std::vector<picture::RowSource::Run> held;
    for (AlphaTargets& target : targets) {
        if (target.overWhite.upperX() < 1 || target.overWhite.upperY() < 1)
            return false;
        RowFilter colour = rowFilterInto(target.overWhite, stored, layout, Rate);
        held.insert(held.end(), colour.held.begin(), colour.held.end());
        overWhite.push_back(std::move(colour.filter));
        // Opaque rows leave the alpha grids as they are.
        if (!opaque)
            alpha.push_back(rowFilterInto(target.alpha, stored, layout, Rate).filter);
    }
    // Only the pixels some target's windows hold are looked at: a colour step may pass the others by.
    rows.readOnly(mergedRuns(std::move(held)));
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
