/*
 * Works on rows of 32-bit pixels, for two uses. A picture's kind, found by a scan of its pixels,
 * sets how many bytes packRow writes for each. Alpha can also be split off as a grey picture and
 * later joined again with the colours as they look over white.
 */
#include "PictureChannels.h"

#include "TurnedUpright.h"

#include <algorithm>
#include <cmath>

namespace thumbrix::picture {

QImage asArgb32(const QImage& picture)
{
    if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32)
        return picture;
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

PixelKind pixelKindOf(const QImage& picture)
{
    const bool mayHaveAlpha = picture.format() == QImage::Format_ARGB32;
    PixelKind kind { false, true };
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = line[x];
            if (mayHaveAlpha && qAlpha(p) != 255)
                kind.alpha = true;
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p))
                kind.grey = false;
        }
        // Alpha only ever turns true and grey only false, so once both have turned the answer is
        // final. For RGB32 alpha counts as settled from the start, and the first row with a
        // coloured pixel ends the scan; a grey picture is read to its end.
        if (kind.alpha == mayHaveAlpha && !kind.grey)
            break; // nothing more to learn from the rows below
    }
    return kind;
}

void packRow(const QRgb* pixels, int width, PixelKind kind, unsigned char* out)
{
    for (int x = 0; x < width; ++x) {
        const QRgb p = pixels[x];
        // Green stands for all three colours here, so a kind with grey set loses red and blue
        // unless they equal it.
        if (kind.grey) {
            *out++ = static_cast<unsigned char>(qGreen(p));
        } else {
            *out++ = static_cast<unsigned char>(qRed(p));
            *out++ = static_cast<unsigned char>(qGreen(p));
            *out++ = static_cast<unsigned char>(qBlue(p));
        }
        if (kind.alpha)
            *out++ = static_cast<unsigned char>(qAlpha(p));
    }
}

QImage alphaAsGrey(const QImage& source)
{
    const QImage picture
        = source.format() == QImage::Format_ARGB32 ? source : source.convertToFormat(QImage::Format_ARGB32);
    QImage grey = madeOrThrow(QImage(picture.size(), QImage::Format_RGB32));
    for (int y = 0; y < picture.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            out[x] = qRgb(qAlpha(in[x]), qAlpha(in[x]), qAlpha(in[x]));
    }
    return grey;
}

QImage pictureWithAlpha(const QImage& overWhite, const QImage& alpha)
{
    QImage picture = madeOrThrow(QImage(overWhite.size(), QImage::Format_ARGB32));
    for (int y = 0; y < picture.height(); ++y) {
        // Both inputs are read as QRgb without a check, so they must have 32 bits a pixel.
        const auto* white = reinterpret_cast<const QRgb*>(overWhite.constScanLine(y));
        const auto* grey = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int a = qGreen(grey[x]);
            // (w − 255 + a) · 255 / a to nearest; laid over white again it gives w within a level.
            const auto colour = [a](int w) {
                // With w = 200 and a = 100: 45 · 255 / 100 = 114.75, stored as 115. A w below 255
                // − a, darker than black at this alpha, becomes 0.
                const int premultiplied = std::max(w - 255 + a, 0) * 255;
                return std::min(int(std::lrint(double(premultiplied) / a)), 255);
            };
            // Zero alpha is taken first, since colour divides by it.
            out[x] = a == 0
                ? 0u
                : qRgba(colour(qRed(white[x])), colour(qGreen(white[x])), colour(qBlue(white[x])), a);
        }
    }
    return picture;
}

} // namespace thumbrix::picture
