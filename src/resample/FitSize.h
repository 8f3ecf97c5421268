#pragma once

#include "settings/Settings.h"

#include <cstdint>

namespace thumbrix {

/// The output size: the target size, or with Stretch exactly 1 the picture fitted into it.
struct FittedSize {
    std::int32_t tw = 0;
    std::int32_t th = 0;
};

/// Fits a SW × SH picture to the target size, rounding halves to even. Neither side is ever
/// below 1 pixel, and a target side below 1 counts as 1.
FittedSize fitSize(const Settings& settings, float SW, float SH);

} // namespace thumbrix
