#pragma once

#include <QByteArray>
#include <QString>
#include <QtGui/qrgb.h>

#include <array>
#include <cstdint>
#include <vector>

// The header of a device-independent bitmap, the picture inside a BMP file and inside most icon
// entries: its size, depth, coding, colour masks and palette, read once from its bytes.

namespace thumbrix::picture {

enum class DibCoding { Plain, Rle8, Rle4, Jpeg, Png };

struct DibFormat {
    std::int64_t width = 0;
    std::int64_t height = 0; ///< the magnitude; bottomUp says which way the rows run
    bool bottomUp = true;
    int bits = 0;
    DibCoding coding = DibCoding::Plain;
    /// For 16 and 32 bits: where red, green, blue and alpha lie in a pixel; a zero alpha mask
    /// means the picture is opaque.
    std::array<std::uint32_t, 4> masks {};
    /// For 1 to 8 bits, and RLE: one colour for every index the depth allows, opaque; indices the
    /// file gives no colour for are black.
    std::vector<QRgb> palette;
    std::int64_t headerBytes = 0; ///< the header itself, then its masks and palette
    std::int64_t paletteFrom = 0; ///< where the palette begins, counted from the header's start
    std::int64_t dataBytes = 0; ///< the pixel data's size as the header states it; 0 when it says none
    /// An ICC profile the header says is embedded: where it lies, counted from the header's
    /// start, and its length; 0 bytes when there is none.
    std::int64_t profileOffset = 0;
    std::int64_t profileBytes = 0;

    /// The bytes of one stored row of uncompressed pixels, padded to 4 bytes.
    std::int64_t stride() const { return ((width * bits + 31) / 32) * 4; }
    bool hasAlpha() const { return masks[3] != 0; }
};

struct ParsedDib {
    DibFormat format;
    QString error; ///< why it cannot be read, for a user to read; empty when it can
};

/// Reads the header at the start of `bytes`, with the masks and palette behind it that `bytes`
/// holds (a palette cut short leaves its last colours black). `inIcon`: the header of an icon
/// entry, whose height counts the mask's rows too and whose 32-bit pixels carry alpha.
ParsedDib parseDib(const QByteArray& bytes, bool inIcon);

/// How many bytes of a header `parseDib` may need: the longest header, masks and palette.
inline constexpr qint64 kMostDibHeaderBytes = 124 + 16 + 256 * 4;

} // namespace thumbrix::picture
