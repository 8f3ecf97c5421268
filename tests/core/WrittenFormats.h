#pragma once

// Output files read back by each format's own library, and what a reader would tell of them.

#include <QByteArray>
#include <QImage>

namespace fixtures {

/// A WebP file as libwebp decodes it: ARGB32, straight alpha. Null when it cannot.
QImage webpAsDecoded(const QByteArray& file);

/// What libjpeg tells of a JPEG file: its pixels (RGB32) and how it was made.
struct JpegFacts {
    QImage picture;
    bool baseline = false; ///< a baseline frame (SOF0), not progressive
    int lumaSampling = 0; ///< 1 for 4:4:4, 2 for 4:2:0 (the luma's horizontal and vertical factor)
    int components = 0;
    bool appOtherThanJfif = false; ///< an APPn segment besides JFIF's APP0 (EXIF, a profile)
};
JpegFacts jpegAsDecoded(const QByteArray& file);

/// One picture of an icon file as its directory and data give it.
struct IconPicture {
    int directoryWidth = 0, directoryHeight = 0; ///< 0 read as 256
    int bitCount = 0;
    bool png = false;
    QImage picture; ///< ARGB32
    bool maskMatchesAlpha = false; ///< a bitmap's AND mask is set exactly where alpha is below 128
};
/// The icon's pictures in directory order; empty when the directory does not tell the truth (its
/// entries overlap, leave gaps, or run past the end, or a picture's size is not the directory's).
std::vector<IconPicture> iconAsRead(const QByteArray& file);

/// The picture laid over white, as RGB32.
QImage overWhite(const QImage& picture);

/// The peak signal-to-noise ratio of b against a (same size, red, green and blue), in dB.
double psnr(const QImage& a, const QImage& b);

/// The largest difference of any channel of any pixel (same size).
int largestDifference(const QImage& a, const QImage& b);

/// The largest difference of red, green or blue of any pixel (same size); alpha not looked at.
int largestColourDifference(const QImage& a, const QImage& b);

} // namespace fixtures
