#pragma once

// PNG files of every kind the reader meets, made in the test with libpng's own encoder, and the
// pictures libpng's simplified reader makes of them: the truth the reader is held to.

#include <QByteArray>
#include <QImage>

#include <random>

namespace fixtures {

struct PngKind {
    int colourType = 2; ///< PNG_COLOR_TYPE_*: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    bool transparency = false; ///< a tRNS chunk: alpha for the palette, or one transparent colour
};

struct PngExtras {
    QByteArray exif; ///< an eXIf chunk, when not empty
    bool exifAfterData = false; ///< behind the picture data rather than before it
    QByteArray iccProfile; ///< an iCCP chunk, when not empty
};

/// A w × h PNG of that kind with random samples (and a random palette).
QByteArray encodePng(int w, int h, const PngKind& kind, std::mt19937& rng, const PngExtras& extras = {});

/// The file as libpng's simplified reader gives it: 8-bit blue, green, red and straight alpha
/// (ARGB32), 16-bit samples taken as sRGB. A null image when it cannot read it.
QImage referencePng(const QByteArray& file);

/// The picture as a PNG file, written by Qt's own writer.
QByteArray pngOf(const QImage& image);

} // namespace fixtures
