#include "ResampleGrid.h"

#include "AveragingFilter.h"
#include "AveragingWindow.h"

namespace thumbrix {

void resampleGrid(const PixelGrid& source, PixelGrid& target, std::int32_t rate)
{
    const std::int64_t W = source.upperX();
    const std::int64_t H = source.upperY();
    if (W < 1 || H < 1 || target.upperX() < 1 || target.upperY() < 1)
        return;
    const float r = averagingRateFraction(rate);
    // A grid row lies in memory from cell (W, y) down to cell (1, y): cell p is column W - p, so
    // along the rows the filter sees the x axis from its far end. Rows go in as y counts.
    AveragingFilter filter(W, H, mirroredWindows(averagingWindows(W, target.upperX(), r), W),
        averagingWindows(H, target.upperY(), r),
        [&target](std::size_t j, const std::vector<PixelCell>& cells) {
            for (std::size_t i = 0; i < cells.size(); ++i) {
                PixelCell& out = target(std::int64_t(i), std::int64_t(j));
                out.red = cells[i].red;
                out.green = cells[i].green;
                out.blue = cells[i].blue;
            }
        });
    for (std::int64_t y = 1; y <= H; ++y) {
        if (filter.wantsRow())
            filter.takeRow(source.row(y));
        else
            filter.skipRow();
    }
}

} // namespace thumbrix
