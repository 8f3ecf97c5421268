/*
 * Finds the orientation in a JPEG's bytes and turns a decoded picture by it. exifOrientation walks
 * the segments to the EXIF block and hands its TIFF part to orientationInTiff, which looks through
 * the first directory. Missing or malformed data gives 1, which upright leaves unturned.
 */
#include "ExifOrientation.h"

#include <QTransform>

#include <cstdint>

namespace thumbrix::host {

namespace {

// Does no bounds check: callers make sure that `at + bytes` lies within the array. Little-endian
// bytes 12 01 are taken last first, giving 0x0112.
std::uint32_t read(const QByteArray& b, qsizetype at, int bytes, bool bigEndian)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        const std::uint32_t byte = std::uint8_t(b[at + (bigEndian ? i : bytes - 1 - i)]);
        v = (v << 8) | byte;
    }
    return v;
}

int orientationInTiff(const QByteArray& tiff)
{
    if (tiff.size() < 8)
        return 1;
    const bool big = tiff.startsWith("MM");
    if (!big && !tiff.startsWith("II"))
        return 1;
    const qsizetype ifd = read(tiff, 4, 4, big);
    if (ifd < 8 || ifd + 2 > tiff.size())
        return 1;
    const std::uint32_t count = read(tiff, ifd, 2, big);
    for (std::uint32_t i = 0; i < count; ++i) {
        const qsizetype entry = ifd + 2 + qsizetype(i) * 12;
        if (entry + 12 > tiff.size())
            break;
        if (read(tiff, entry, 2, big) == 0x0112 && read(tiff, entry + 2, 2, big) == 3) {
            // A 16-bit value sits in the first two bytes of the four-byte value field, in either
            // byte order.
            const int value = int(read(tiff, entry + 8, 2, big));
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

} // namespace

int exifOrientation(const QByteArray& jpeg)
{
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && std::uint8_t(jpeg[at]) == 0xFF) {
        const std::uint8_t marker = std::uint8_t(jpeg[at + 1]);
        if (marker == 0xDA || marker == 0xD9)
            break; // the tag sits before the picture
        const qsizetype length = (qsizetype(std::uint8_t(jpeg[at + 2])) << 8) | std::uint8_t(jpeg[at + 3]);
        if (marker == 0xE1 && length >= 8 && jpeg.mid(at + 4, 6) == QByteArray("Exif\0\0", 6))
            return orientationInTiff(jpeg.mid(at + 10, length - 8));
        // The length counts its own two bytes but not the marker's two.
        at += 2 + length;
    }
    return 1;
}

QImage upright(QImage stored, int orientation)
{
    const auto quarter = [](const QImage& image) { return image.transformed(QTransform().rotate(90)); };
    switch (orientation) {
    case 2: return stored.mirrored(true, false);
    case 3: return stored.mirrored(true, true);
    case 4: return stored.mirrored(false, true);
    // Mirroring comes before the turn; the other order would give case 7's picture.
    case 5: return quarter(stored.mirrored(false, true));
    case 6: return quarter(stored);
    case 7: return quarter(stored.mirrored(true, false));
    case 8: return stored.transformed(QTransform().rotate(270));
    default: return stored;
    }
}

} // namespace thumbrix::host
