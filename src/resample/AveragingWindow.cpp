#include "AveragingWindow.h"

#include <algorithm>
#include <cmath>

namespace thumbrix {

float averagingRateFraction(std::int32_t rate)
{
    return float(double(std::max<std::int32_t>(rate, 0)) / 100.0);
}

std::vector<AveragingWindow> averagingWindows(std::int64_t sourceUpper, std::int64_t targetUpper, float r)
{
    // Single-precision scale and bounds, products in double, halves to even: every step as
    // specified for the filter, so that results match to the byte.
    const float c = float(double(sourceUpper) / double(targetUpper));
    std::vector<AveragingWindow> windows(std::size_t(targetUpper + 1));
    for (std::int64_t i = 0; i <= targetUpper; ++i) {
        AveragingWindow& w = windows[std::size_t(i)];
        w.centre = std::int64_t(std::nearbyint(double(c) * double(i)));
        w.lo = std::int64_t(std::nearbyint(double(c) * double(float(double(i) - double(r)))));
        w.hi = std::int64_t(std::nearbyint(double(c) * double(float(double(i) + double(r)))));
        // Column and row 0 of a grid hold no pixel, so windows start at 1.
        w.lo = std::clamp<std::int64_t>(w.lo, 1, sourceUpper);
        w.hi = std::clamp<std::int64_t>(w.hi, 1, sourceUpper);
    }
    return windows;
}

} // namespace thumbrix
