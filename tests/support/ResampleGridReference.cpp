/*
 * Fills each target cell, from index 0 to the upper one on both axes, with a weighted mean of the
 * source cells in a window around its scaled position.
 */
#include "ResampleGridReference.h"

#include <algorithm>
#include <cmath>

namespace thumbrix {

void resampleGridReference(const PixelGrid& source, PixelGrid& target, std::int32_t rate)
{
    const std::int64_t W = source.upperX();
    const std::int64_t H = source.upperY();
    const std::int64_t tw = target.upperX();
    const std::int64_t th = target.upperY();
    // An upper index below 1 leaves the target as it was, and keeps the ratios below from dividing
    // by zero.
    if (W < 1 || H < 1 || tw < 1 || th < 1)
        return;

    // Narrowing to float can move a product across a rounding boundary, so working in double
    // throughout could change the output bytes.
    const float c = float(double(W) / double(tw));
    const float d = float(double(H) / double(th));
    // A negative rate counts as 0, so no window is inverted and n is at least 1.
    const float r = float(double(rate < 0 ? 0 : rate) / 100.0);
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    const auto round = [](double v) { return std::int64_t(std::nearbyint(v)); };
    // A window's edge, kept inside the picture's cells 1 to upper.
    const auto inside = [](std::int64_t v, std::int64_t upper) {
        return std::clamp<std::int64_t>(v, 1, upper);
    };

    for (std::int64_t i = 0; i <= tw; ++i) {
        for (std::int64_t j = 0; j <= th; ++j) {
            const std::int64_t cx = round(double(c) * double(i));
            const std::int64_t cy = round(double(d) * double(j));
            // With W 100, tw 50 and rate 50, i = 10 gives cx 20 and columns 19 to 21.
            const std::int64_t x0 = inside(round(double(c) * double(float(double(i) - double(r)))), W);
            const std::int64_t x1 = inside(round(double(c) * double(float(double(i) + double(r)))), W);
            const std::int64_t y0 = inside(round(double(d) * double(float(double(j) - double(r)))), H);
            const std::int64_t y1 = inside(round(double(d) * double(float(double(j) + double(r)))), H);

            std::int64_t red = 0, green = 0, blue = 0, n = 0;
            for (std::int64_t sx = x0; sx <= x1; ++sx) {
                for (std::int64_t sy = y0; sy <= y1; ++sy) {
                    // The centre's row and column count twice, their crossing too; at i = 0, cx is
                    // 0, outside the window, so no column is doubled.
                    const std::int64_t weight = (sx == cx || sy == cy) ? 2 : 1;
                    const PixelCell& cell = source(sx, sy);
                    red += weight * cell.red;
                    green += weight * cell.green;
                    blue += weight * cell.blue;
                    n += weight;
                }
            }
            PixelCell& out = target(i, j);
            out.red = std::uint8_t(std::nearbyint(double(red) / double(n)));
            out.green = std::uint8_t(std::nearbyint(double(green) / double(n)));
            out.blue = std::uint8_t(std::nearbyint(double(blue) / double(n)));
        }
    }
}

} // namespace thumbrix
