#pragma once

#include "EncodedPicture.h"

#include <QImage>

namespace thumbrix::picture {

/// How a PNG file is laid out.
struct PngOptions {
    /// An sRGB chunk, which tells colour-managed readers what the pixels are. A picture inside an
    /// icon goes without: icon readers take every picture as sRGB and read no chunk but the pixels.
    bool srgbTag = true;
    /// Red, green, blue and alpha for every picture, as an icon's directory promises (32 bits a
    /// pixel), instead of the fewest samples or the palette that hold it.
    bool allChannels = false;
};

/// The picture as a PNG file of 8-bit samples: RGB when every pixel is opaque, RGB and alpha
/// otherwise, grey (with alpha where needed) when every pixel is grey, and a palette (with the
/// alpha of its entries) for a picture of at most 256 colours; the pixels come back exactly as
/// given (straight alpha, ARGB32; the colour of a fully transparent pixel is kept too). No chunk
/// but the picture's own and the sRGB tag.
EncodedPicture encodePng(const QImage& picture, const PngOptions& options = {});

} // namespace thumbrix::picture
