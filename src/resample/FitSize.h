#pragma once

#include <cstdint>

namespace thumbrix {

/// The size asked for: a side below 1 counts as 1. With keepAspect the picture is fitted into it
/// with its aspect ratio kept; without, it is stretched to exactly that size.
struct TargetSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool keepAspect = false;
};

/// The output size: the target size, or with keepAspect the picture fitted into it.
struct FittedSize {
    std::int32_t tw = 0;
    std::int32_t th = 0;
};

/// Fits a sourceWidth × sourceHeight picture to the target size, rounding halves to even. Neither
/// side is ever below 1 pixel, and a target side below 1 counts as 1.
FittedSize fitSize(const TargetSize& target, float sourceWidth, float sourceHeight);

} // namespace thumbrix
