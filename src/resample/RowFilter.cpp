/*
 * Builds the averaging filter for a picture that arrives row by row. Windows are made for the two
 * upright axes, handed out as along a row and across the rows, then turned to suit the order of
 * arrival. A callback puts the filter's cells in their place in the target, and the merged runs
 * say which pixels of a row are needed.
 */
#include "RowFilter.h"

#include "AveragingWindow.h"

#include <algorithm>

namespace thumbrix {

std::vector<picture::RowSource::Run> mergedRuns(std::vector<picture::RowSource::Run> held)
{
    std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.count < b.count;
    });
    std::vector<picture::RowSource::Run> runs;
    for (const auto& run : held) {
        // Runs that overlap or just touch are joined: {0, 3} and {3, 2} become {0, 5}. Taking the
        // larger count keeps a run that lies inside an earlier one from shortening it.
        if (!runs.empty() && run.first <= runs.back().first + runs.back().count)
            runs.back().count = std::max(runs.back().count, run.first + run.count - runs.back().first);
        else
            runs.push_back(run);
    }
    return runs;
}

RowFilter rowFilterInto(PixelGrid& target, QSize stored, const RowLayout& layout, std::int32_t rate)
{
    // The filter is the same along both axes: it slides down whichever axis the rows cross.
    const QSize upright = uprightSize(stored, layout);
    const float r = averagingRateFraction(rate);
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

    // Index k of a window is pixel k - 1 of the row.
    std::vector<picture::RowSource::Run> held;
    held.reserve(along.size());
    // This must come before along is moved into the filter. A window from 3 to 5 gives the run {2,
    // 3}.
    for (const AveragingWindow& w : along)
        held.push_back({ int(w.lo - 1), int(w.hi - w.lo + 1) });

    // The callback holds the target by reference, so the grid must outlive the filter.
    auto filter = std::make_unique<AveragingFilter>(stored.width(), stored.height(), std::move(along),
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
    return { std::move(filter), mergedRuns(std::move(held)) };
}

} // namespace thumbrix
