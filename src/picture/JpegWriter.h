#pragma once

#include "EncodedPicture.h"

#include <QImage>

namespace thumbrix::picture {

/// The picture as a baseline JPEG file (JFIF) at `quality` (1 to 100, others clamped), with
/// Huffman tables made for it; colour subsampled 4:2:0 below quality 90 and kept whole (4:4:4)
/// from 90; a grey picture as one grey channel. No EXIF and no profile: the picture is upright and
/// in sRGB already, which is what readers take an untagged JPEG for. Transparent parts lie over
/// white.
EncodedPicture encodeJpeg(const QImage& picture, int quality);

} // namespace thumbrix::picture
