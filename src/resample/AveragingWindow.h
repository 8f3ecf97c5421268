#pragma once

#include <cstdint>
#include <vector>

namespace thumbrix {

/// Where one target index looks in the source along one axis: the window lo..hi (inclusive,
/// within 1..sourceUpper) and its centre, which may lie outside the window.
struct AveragingWindow {
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    std::int64_t centre = 0;

    bool holdsCentre() const { return lo <= centre && centre <= hi; }
    std::int64_t length() const { return hi - lo + 1; }
};

/// The rate fraction r = single(rate ÷ 100); a negative rate counts as 0.
float averagingRateFraction(std::int32_t rate);

/// The windows of target indexes 0..targetUpper along an axis of source indexes 1..sourceUpper,
/// with scale factor single(sourceUpper ÷ targetUpper) and rate fraction r.
std::vector<AveragingWindow> averagingWindows(std::int64_t sourceUpper, std::int64_t targetUpper, float r);

} // namespace thumbrix
