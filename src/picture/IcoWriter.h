#pragma once

#include "EncodedPicture.h"

#include <QImage>
#include <QSize>

#include <vector>

namespace thumbrix::picture {

/// The largest side of a picture in an icon file: its directory has one byte for each side,
/// 0 standing for 256.
inline constexpr int kMaxIconSide = 256;

/// From this side on a picture goes into an icon as a PNG file; below it as an uncompressed
/// 32-bit bitmap with its 1-bit mask, which every icon reader takes.
inline constexpr int kFirstPngIconSide = 129;

/// The pictures as one icon file, one entry each, in the order given: each as a 32-bit bitmap
/// with its AND mask (set where alpha is below 128, for readers that know no alpha) when both
/// sides are below kFirstPngIconSide, else as a PNG file of red, green, blue and alpha. The
/// directory gives each entry's true size, depth, length and place. Refused when there is no
/// picture, more than 65535, or one with a side outside 1..kMaxIconSide.
EncodedPicture encodeIco(const std::vector<QImage>& pictures);

/// The picture laid in the middle of a transparent side × side square (ARGB32), its margins
/// transparent black (the left and top one the smaller by a pixel where they differ); what does
/// not fit is cut off at the right and bottom.
QImage squareIconPicture(const QImage& picture, int side);

} // namespace thumbrix::picture
