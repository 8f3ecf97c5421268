#pragma once

#include <QImage>

namespace thumbrix::picture {

/// The picture as 32-bit pixels with straight alpha: RGB32 and ARGB32 as they are, any other
/// format converted (premultiplied alpha undone). A null image when memory runs short.
QImage asArgb32(const QImage& picture);

/// Which samples a writer needs for every pixel of a picture to come back exactly.
struct PixelKind {
    bool alpha = false; ///< some pixel is not fully opaque
    bool grey = false; ///< every pixel has red = green = blue
};

/// The kind of an RGB32 or ARGB32 picture, from all its pixels.
PixelKind pixelKindOf(const QImage& picture);

/// One row in the byte order of a file's samples: grey or red, green, blue, then alpha where the
/// kind has it. `out` has room for four bytes a pixel.
void packRow(const QRgb* pixels, int width, PixelKind kind, unsigned char* out);

/// The grey picture of each pixel's alpha (RGB32), for the resamplers to treat as colours.
/// Throws std::bad_alloc when memory runs short.
QImage alphaAsGrey(const QImage& picture);

/// The picture whose pixels, laid over white, are `overWhite`'s within one level, with the alpha
/// of `alpha`'s grey (both the same size): each colour is the premultiplied colour
/// overWhite − 255 + alpha over the alpha, to nearest, and 0 where fully transparent. ARGB32 with
/// straight alpha. Throws std::bad_alloc when memory runs short.
QImage pictureWithAlpha(const QImage& overWhite, const QImage& alpha);

} // namespace thumbrix::picture
