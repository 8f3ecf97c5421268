#pragma once

#include <cstdint>

// How large a picture, and a target size, may be when a picture is decoded whole. The decoder,
// the conversion, the window and the command line all take their limits from here.

namespace thumbrix::picture {

/// The most pixels a side may have.
inline constexpr int kMaxPictureSide = 16384;

/// The most pixels a picture may have in all.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t(kMaxPictureSide) * kMaxPictureSide;

/// Whether a picture of width × height pixels (both at least 0) keeps to both limits.
constexpr bool fitsPictureLimits(std::int64_t width, std::int64_t height)
{
    return width <= kMaxPictureSide && height <= kMaxPictureSide && width * height <= kMaxPicturePixels;
}

} // namespace thumbrix::picture
