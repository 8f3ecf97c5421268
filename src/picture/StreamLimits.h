#pragma once

#include <QString>

#include <cstdint>

// How large a picture may be when it is read row by row (by the averaging method, from every
// reader that hands out rows): memory then follows the width alone, and time the pixel count.

namespace thumbrix::picture {

/// The most pixels a side may have: what the JPEG decoder takes (the format allows 65535).
inline constexpr std::int64_t kMaxStreamedSide = 65500;

/// The most pixels in all: 2^30, about 1.1 gigapixels, some 3 seconds of decoding alone.
inline constexpr std::int64_t kMaxStreamedPixels = std::int64_t(1) << 30;

constexpr bool fitsStreamLimits(std::int64_t width, std::int64_t height)
{
    return width >= 1 && height >= 1 && width <= kMaxStreamedSide && height <= kMaxStreamedSide
        && width * height <= kMaxStreamedPixels;
}

/// Why a picture beyond those limits is refused, for a user to read.
inline QString beyondStreamLimits(std::int64_t width, std::int64_t height)
{
    return QStringLiteral(
        "the picture is %1 × %2 pixels, more than the %3 a side and %4 megapixels it may have")
        .arg(width)
        .arg(height)
        .arg(kMaxStreamedSide)
        .arg(kMaxStreamedPixels / 1000000);
}

} // namespace thumbrix::picture
