#include "ResampleGridReference.h"

#include <cmath>

namespace thumbrix {

void resampleGridReference(const PixelGrid& source, PixelGrid& target, std::int32_t rate)
{
    const std::int64_t W = source.upperX();
    const std::int64_t H = source.upperY();
    const std::int64_t tw = target.upperX();
    const std::int64_t th = target.upperY();
    if (W < 1 || H < 1 || tw < 1 || th < 1)
        return;

    const float c = float(double(W) / double(tw));
    const float d = float(double(H) / double(th));
    const float r = float(double(rate < 0 ? 0 : rate) / 100.0);
    const auto round = [](double v) { return std::int64_t(std::nearbyint(v)); };

    for (std::int64_t i = 0; i <= tw; ++i) {
        for (std::int64_t j = 0; j <= th; ++j) {
            const std::int64_t cx = round(double(c) * double(i));
            const std::int64_t cy = round(double(d) * double(j));
            std::int64_t x0 = round(double(c) * double(float(double(i) - double(r))));
            std::int64_t x1 = round(double(c) * double(float(double(i) + double(r))));
            std::int64_t y0 = round(double(d) * double(float(double(j) - double(r))));
            std::int64_t y1 = round(double(d) * double(float(double(j) + double(r))));
            if (x0 < 1)
                x0 = 1;
            if (y0 < 1)
                y0 = 1;
            if (x0 > W)
                x0 = W;
            if (y0 > H)
                y0 = H;
            if (x1 < 1)
                x1 = 1;
            if (y1 < 1)
                y1 = 1;
            if (x1 > W)
                x1 = W;
            if (y1 > H)
                y1 = H;

            std::int64_t red = 0, green = 0, blue = 0, n = 0;
            for (std::int64_t sx = x0; sx <= x1; ++sx) {
                for (std::int64_t sy = y0; sy <= y1; ++sy) {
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
