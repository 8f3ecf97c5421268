/*
 * Turns a picture into the bytes of an uncompressed 24-bit BMP file, and such bytes back into a
 * picture. The encoder writes a 54-byte header through an advancing pointer, then the rows, last
 * one first. The decoder accepts just that layout, so a change to a header field or the row order
 * must be made in both. Saving encodes the whole file in memory before handing it on.
 */
#include "BmpWriter.h"

#include "PictureWriter.h"

#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace thumbrix::picture {

namespace {

// Low byte first on any host. The pointer is advanced for the caller, so the order of the calls is
// the layout of the header.
void put16(char*& p, std::uint16_t v)
{
    *p++ = char(v & 0xFF);
    *p++ = char(v >> 8);
}

void put32(char*& p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        *p++ = char((v >> (8 * i)) & 0xFF);
}

} // namespace

QByteArray encodeBmp24(const QImage& source)
{
    // The pixel loop below reads 32-bit words, so any other format is converted first.
    const QImage image
        = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    const std::uint32_t w = std::uint32_t(image.width());
    const std::uint32_t h = std::uint32_t(image.height());
    // Rows are padded to a multiple of four bytes: a width of 5 has 15 bytes of pixels and a
    // stride of 16.
    const std::uint32_t stride = (w * 3 + 3) & ~3u;
    const std::uint32_t dataSize = stride * h;
    const std::uint32_t headerSize = 14 + 40;

    // The zero fill also supplies the padding at the row ends, which the pixel loop does not
    // write.
    QByteArray out(qsizetype(headerSize + dataSize), '\0');
    char* p = out.data();
    *p++ = 'B';
    *p++ = 'M';
    put32(p, headerSize + dataSize);
    put32(p, 0);
    put32(p, headerSize);
    put32(p, 40);
    put32(p, w);
    put32(p, h); // positive: rows run bottom-up
    put16(p, 1);
    put16(p, 24);
    put32(p, 0); // BI_RGB
    put32(p, dataSize);
    put32(p, 0);
    put32(p, 0);
    put32(p, 0);
    put32(p, 0);

    for (std::uint32_t r = 0; r < h; ++r) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(int(h - 1 - r)));
        auto* row = reinterpret_cast<unsigned char*>(out.data() + headerSize + std::size_t(r) * stride);
        for (std::uint32_t i = 0; i < w; ++i) {
            const std::uint32_t px = line[i];
            // Blue, green, red: 0xFF112233 is stored as 33 22 11, and the top byte is dropped.
            row[3 * i] = std::uint8_t(px);
            row[3 * i + 1] = std::uint8_t(px >> 8);
            row[3 * i + 2] = std::uint8_t(px >> 16);
        }
    }
    return out;
}

QImage decodeBmp24(const QByteArray& bytes)
{
    // Checks no bounds, so it may be called only after the length test below.
    const auto at = [&bytes](int offset, int length) -> std::uint32_t {
        const char* p = bytes.constData() + offset;
        return length == 2 ? qFromLittleEndian<quint16>(p) : qFromLittleEndian<quint32>(p);
    };
    constexpr std::uint32_t headerSize = 14 + 40;
    if (bytes.size() < qsizetype(headerSize) || bytes[0] != 'B' || bytes[1] != 'M')
        return {};
    const std::uint32_t w = at(18, 4), h = at(22, 4);
    const std::uint64_t stride = (std::uint64_t(w) * 3 + 3) & ~std::uint64_t(3);
    // May wrap for sizes the range check rejects; for those it lets through, the product fits in
    // 64 bits.
    const std::uint64_t dataSize = stride * h;
    // Every field as encodeBmp24 writes it, so that no other file passes for one of ours.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF
        || dataSize + headerSize != std::uint64_t(bytes.size()) || at(2, 4) != headerSize + dataSize
        || at(6, 4) != 0 || at(10, 4) != headerSize || at(14, 4) != 40 || at(26, 2) != 1 || at(28, 2) != 24
        || at(30, 4) != 0 || at(34, 4) != dataSize || at(38, 4) != 0 || at(42, 4) != 0 || at(46, 4) != 0
        || at(50, 4) != 0)
        return {};
    QImage image(int(w), int(h), QImage::Format_RGB32);
    // A failed allocation gives the same null picture as rejected bytes.
    if (image.isNull())
        return {};
    for (std::uint32_t r = 0; r < h; ++r) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(int(h - 1 - r)));
        const auto* row = reinterpret_cast<const unsigned char*>(bytes.constData() + headerSize + r * stride);
        for (std::uint32_t i = 0; i < w; ++i)
            line[i] = 0xFF000000u | std::uint32_t(row[3 * i + 2]) << 16 | std::uint32_t(row[3 * i + 1]) << 8
                | row[3 * i];
    }
    return image;
}

std::optional<QString> saveBmp(const QImage& image, const QString& path)
{
    return saveOutputFile(encodeBmp24(image), path, {});
}

} // namespace thumbrix::picture
