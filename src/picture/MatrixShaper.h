#pragma once

#include "ColourConversion.h"

#include <lcms2.h>

#include <memory>

namespace thumbrix::picture {

/// Which loop converts the pixels: the fastest this processor has, the one for every processor,
/// or the AVX-512 one alone (none where the processor or the profile's numbers do not allow it).
enum class ShaperLoop { Fastest, Portable, Wide };

/// For an RGB profile of three curves and a matrix (most cameras' and screens' profiles), the
/// conversion into `srgb` by the very fixed-point steps lcms2 takes for 8-bit pixels of such a
/// profile, with the matrix folded into the first curves' tables: the same bytes, in a fraction
/// of the time its per-pixel calls take. None for a profile of any other build, or one whose
/// numbers do not fit those steps.
std::unique_ptr<ColourConversion> matrixShaperConversion(
    cmsHPROFILE profile, cmsHPROFILE srgb, ShaperLoop loop = ShaperLoop::Fastest);

} // namespace thumbrix::picture
