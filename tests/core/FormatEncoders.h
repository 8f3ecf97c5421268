#pragma once

// Small GIF, WebP and HEIF files made with each format's own encoder, for the readers' tests.

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <optional>
#include <vector>

namespace fixtures {

/// One GIF frame: its place on the screen and its palette indices, row by row top-down.
struct GifFrame {
    QRect rect;
    std::vector<unsigned char> indices;
    int transparent = -1; ///< the transparent index of its graphic control block; none below 0
    bool interlaced = false;
    std::vector<QRgb> localColours; ///< its own colour table; the screen's when empty
};

/// A GIF89a file with a global colour table (none when empty) and its frames, in order.
QByteArray gifFile(QSize screen, const std::vector<QRgb>& colours, const std::vector<GifFrame>& frames);

/// A WebP of one picture (ARGB32 or RGB32): lossless, or lossy at this quality; with an EXIF and
/// an ICCP chunk when given.
QByteArray webpFile(const QImage& picture, std::optional<float> lossyQuality = {},
    const QByteArray& exif = {}, const QByteArray& icc = {});

/// An animated WebP of these frames, all of one size, lossless.
QByteArray animatedWebp(const std::vector<QImage>& frames);

/// libwebp's own decode of a WebP, as the simple decoder gives it: ARGB32 straight.
QImage libwebpDecode(const QByteArray& webp);

enum class HeifCodec { Hevc, Av1 };

struct HeifEncoding {
    HeifCodec codec = HeifCodec::Hevc;
    int bitDepth = 8;
    bool grey = false;
    int orientation
        = 1; ///< written as the file's rotation and mirror transforms, numbered as EXIF numbers them
    QByteArray exif; ///< an EXIF block stored beside the picture
    QByteArray icc;
    std::vector<QImage> thumbnails; ///< thumbnail items of the picture, of these sizes and colours, stored way round
};

/// A HEIF file of one picture (ARGB32 or RGB32; grey takes the green channel) at good quality;
/// none when Debian's libheif cannot encode the codec at that depth.
std::optional<QByteArray> heifFile(const QImage& picture, const HeifEncoding& encoding);

/// libheif's decode of a HEIF file's primary image, transforms applied: at 8 bits, or at its
/// own depth rounded to 8; RGB32, or ARGB32 straight.
QImage libheifDecode(const QByteArray& heif);

/// A TIFF-structured EXIF block holding only an orientation.
QByteArray exifOrientationBlock(int orientation);

} // namespace fixtures
