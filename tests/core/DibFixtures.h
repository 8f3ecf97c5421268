#pragma once

// BMP files and icon images of every kind, written header field by header field, over one small
// picture whose pixels the tests state.

#include "Fixtures.h"

#include <QtGui/qrgb.h>

#include <array>
#include <string>
#include <vector>

namespace fixtures {

/// The picture: 5 × 3 pixels (an odd width, so that every depth pads its rows), each an index
/// into kColours counted from the top row.
inline constexpr int kDibWidth = 5, kDibHeight = 3;
inline int dibIndex(int x, int y)
{
    return (x + 2 * y) % 4;
}
inline const std::array<QRgb, 4> kColours { qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
    qRgb(255, 255, 255) };

/// How a variant stores its pixels.
struct DibKind {
    const char* name;
    std::uint32_t headerSize; ///< 12, 16, 40, 52, 56, 64, 108 or 124
    int bits;
    std::uint32_t compression; ///< 0 plain, 1 RLE8, 2 RLE4, 3 bit fields, 6 bit fields with alpha
    std::array<std::uint32_t, 4> masks {}; ///< for 16 and 32 bits; zero: the usual ones
    std::uint32_t paletteColours = 0; ///< the number the header states; 0: as the depth needs
    bool topDown = false;
};

/// The colours a variant can hold: a 1-bit one only the first two.
inline int levels(const DibKind& k)
{
    return k.bits == 1 ? 2 : 4;
}

inline QRgb expectedColour(const DibKind& k, int x, int y)
{
    return kColours[std::size_t(dibIndex(x, y) % levels(k))];
}

inline std::uint32_t packed(QRgb c, const std::array<std::uint32_t, 4>& masks, int alpha = 255)
{
    std::uint32_t v = 0;
    const int channel[4] = { qRed(c), qGreen(c), qBlue(c), alpha };
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t m = masks[i];
        if (m == 0)
            continue;
        int shift = 0;
        while (!((m >> shift) & 1))
            ++shift;
        const std::uint64_t most = m >> shift;
        v |= std::uint32_t(((std::uint64_t(channel[i]) * most + 127) / 255) << shift) & m;
    }
    return v;
}

inline std::array<std::uint32_t, 4> masksOf(const DibKind& k)
{
    if (k.masks != std::array<std::uint32_t, 4> {})
        return k.masks;
    return k.bits == 16 ? std::array<std::uint32_t, 4> { 0x7C00, 0x03E0, 0x001F, 0 }
                        : std::array<std::uint32_t, 4> { 0xFF0000, 0xFF00, 0xFF, 0 };
}

/// The pixel data, rows in the file's order; `alphaAt` gives each pixel's alpha where the masks
/// hold one.
inline QByteArray dibPixels(const DibKind& k, int (*alphaAt)(int x, int y) = nullptr)
{
    QByteArray data;
    const auto masks = masksOf(k);
    for (int r = 0; r < kDibHeight; ++r) {
        const int y = k.topDown ? r : kDibHeight - 1 - r;
        const auto index = [&](int x) { return dibIndex(x, y) % levels(k); };
        QByteArray row;
        if (k.compression == 1) {
            // Three pixels given one by one (padded to a word), then runs of one.
            row.append('\0').append('\3');
            for (int x = 0; x < 3; ++x)
                row.append(char(index(x)));
            row.append('\0');
            for (int x = 3; x < kDibWidth; ++x)
                row.append('\1').append(char(index(x)));
            row.append('\0').append('\0');
        } else if (k.compression == 2) {
            row.append('\0').append('\3');
            row.append(char(index(0) << 4 | index(1))).append(char(index(2) << 4));
            // A run of two alternates its two nibbles.
            row.append('\2').append(char(index(3) << 4 | index(4)));
            row.append('\0').append('\0');
        } else if (k.bits <= 8) {
            std::vector<std::uint8_t> bytes((kDibWidth * k.bits + 7) / 8);
            for (int x = 0; x < kDibWidth; ++x)
                bytes[std::size_t(x * k.bits / 8)] |= std::uint8_t(index(x) << (8 - k.bits - x * k.bits % 8));
            row.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        } else {
            for (int x = 0; x < kDibWidth; ++x) {
                const QRgb c = kColours[std::size_t(index(x))];
                const int alpha = alphaAt ? alphaAt(x, y) : 255;
                if (k.bits == 16)
                    put16(row, std::uint16_t(packed(c, masks, alpha)));
                else if (k.bits == 24)
                    row.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
                else
                    put32(row, packed(c, masks, alpha));
            }
        }
        if (k.compression != 1 && k.compression != 2)
            row.append(QByteArray((4 - row.size() % 4) % 4, '\0'));
        data += row;
    }
    if (k.compression == 1 || k.compression == 2)
        data.append('\0').append('\1');
    return data;
}

/// The header, then the masks a 40-byte header keeps behind it, then the palette. `rows` is
/// the height stored (twice the picture's in an icon).
inline QByteArray dibHeader(const DibKind& k, int rows = kDibHeight)
{
    QByteArray b;
    const std::int32_t height = k.topDown ? -rows : rows;
    put32(b, k.headerSize);
    if (k.headerSize == 12) {
        put16(b, kDibWidth);
        put16(b, std::uint16_t(rows));
        put16(b, 1);
        put16(b, std::uint16_t(k.bits));
    } else {
        put32(b, kDibWidth);
        put32(b, std::uint32_t(height));
        put16(b, 1);
        put16(b, std::uint16_t(k.bits));
        const std::vector<std::uint32_t> rest { k.compression, 0, 2835, 2835, k.paletteColours, 0 };
        for (const std::uint32_t v : rest)
            put32(b, v);
        b.truncate(k.headerSize < 40 ? int(k.headerSize) : 40);
        b.append(QByteArray(int(k.headerSize) - b.size(), '\0'));
        const auto masks = masksOf(k);
        const bool fields = k.compression == 3 || k.compression == 6;
        if (fields && k.headerSize == 40) {
            for (int i = 0; i < (k.compression == 6 ? 4 : 3); ++i)
                put32(b, masks[std::size_t(i)]);
        } else if (fields && k.headerSize >= 52 && k.headerSize != 64) {
            for (int i = 0; i < (k.headerSize >= 56 ? 4 : 3); ++i)
                for (int byte = 0; byte < 4; ++byte)
                    b[40 + 4 * i + byte] = char((masks[std::size_t(i)] >> (8 * byte)) & 0xFF);
        }
    }
    if (k.bits <= 8) {
        const int entries = k.paletteColours ? int(k.paletteColours) : 1 << k.bits;
        for (int i = 0; i < entries; ++i) {
            const QRgb c = i < 4 ? kColours[std::size_t(i)] : qRgb(7, 7, 7);
            b.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
            if (k.headerSize != 12)
                b.append('\0');
        }
    }
    return b;
}

inline QByteArray bmpOf(const DibKind& k, int (*alphaAt)(int x, int y) = nullptr)
{
    return bmpFile(dibHeader(k), dibPixels(k, alphaAt));
}

/// The AND mask of an icon image, bottom row first: set where `clear` says the pixel shows
/// what lies behind it.
inline QByteArray iconMask(bool (*clear)(int x, int y))
{
    QByteArray b;
    for (int y = kDibHeight - 1; y >= 0; --y) {
        std::uint8_t byte = 0;
        for (int x = 0; x < kDibWidth; ++x)
            if (clear(x, y))
                byte |= std::uint8_t(0x80 >> x);
        b.append(char(byte)).append(QByteArray(3, '\0'));
    }
    return b;
}

} // namespace fixtures
