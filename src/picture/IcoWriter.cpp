/*
 * Builds an icon file in memory from a list of pictures. encodeIco first encodes every picture,
 * small ones through bitmapEntry and the others as PNG, because the directory that comes first in
 * the file needs each entry's length and offset. It then writes the directory and appends the
 * entries in the same order, on which the offsets depend. squareIconPicture is a separate step for
 * callers that want a picture set in a square first.
 */
#include "IcoWriter.h"

#include "PictureChannels.h"
#include "PngWriter.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace thumbrix::picture {

namespace {

constexpr int kDirectorySize = 6;
constexpr int kEntrySize = 16;
constexpr int kBitmapHeaderSize = 40;

void put16(QByteArray& b, std::uint16_t v)
{
    const std::uint16_t le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&le), 2);
}

void put32(QByteArray& b, std::uint32_t v)
{
    const std::uint32_t le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&le), 4);
}

// A bitmap in an icon: its header gives twice the height, the colours (bottom row first) and
// then the AND mask in rows of whole 32-bit words.
QByteArray bitmapEntry(const QImage& picture)
{
    // The picture must be ARGB32: the rows are copied as 4 bytes a pixel and read back as QRgb for
    // the mask.
    const int w = picture.width(), h = picture.height();
    const int maskStride = (w + 31) / 32 * 4;
    const std::uint32_t colourBytes = std::uint32_t(w) * std::uint32_t(h) * 4;
    QByteArray b;
    b.reserve(qsizetype(kBitmapHeaderSize + colourBytes + std::uint32_t(maskStride) * std::uint32_t(h)));
    put32(b, kBitmapHeaderSize);
    put32(b, std::uint32_t(w));
    put32(b, std::uint32_t(2 * h));
    put16(b, 1);
    put16(b, 32);
    put32(b, 0); // uncompressed
    // Colours and mask together: 48 × 48 gives 9216 + 8 * 48 = 9600. The sides are below
    // kFirstPngIconSide here, so 32 bits are ample.
    put32(b, colourBytes + std::uint32_t(maskStride) * std::uint32_t(h));
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    for (int y = h - 1; y >= 0; --y)
        b.append(reinterpret_cast<const char*>(picture.constScanLine(y)), qsizetype(w) * 4);
    // One row, cleared and used again for each line; the padding bits past the width stay 0.
    QByteArray mask(maskStride, '\0');
    for (int y = h - 1; y >= 0; --y) {
        mask.fill('\0');
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        // Pixel 10 sets 0x80 >> 2 = 0x20 in byte 1 when its alpha is 127 or less.
        for (int x = 0; x < w; ++x)
            if (qAlpha(line[x]) < 128)
                mask[x / 8] = char(mask[x / 8] | (0x80 >> (x % 8)));
        b += mask;
    }
    return b;
}

QString refusal()
{
    return QCoreApplication::translate(
        "picture", "an icon holds 1 to 65535 pictures of 1 to %1 pixels a side, in at most 4 GiB")
        .arg(kMaxIconSide);
}

} // namespace

EncodedPicture encodeIco(const std::vector<QImage>& pictures)
{
    if (pictures.empty() || pictures.size() > 0xFFFF)
        return { {}, refusal() };
    std::vector<QByteArray> entries;
    entries.reserve(pictures.size());
    for (const QImage& picture : pictures) {
        // A null picture has sides of 0 and is refused here too.
        if (picture.width() < 1 || picture.height() < 1 || picture.width() > kMaxIconSide
            || picture.height() > kMaxIconSide)
            return { {}, refusal() };
        const QImage pixels = asArgb32(picture);
        if (pixels.isNull())
            throw std::bad_alloc();
        // Both sides must be small: 128 × 128 becomes a bitmap, 129 × 40 a PNG.
        if (pixels.width() < kFirstPngIconSide && pixels.height() < kFirstPngIconSide) {
            entries.push_back(bitmapEntry(pixels));
        } else {
            EncodedPicture png = encodePng(pixels, { false, true });
            // One picture that fails fails the whole icon, with the PNG writer's error.
            if (!png.ok())
                return png;
            entries.push_back(std::move(png.bytes));
        }
    }

    QByteArray file;
    put16(file, 0); // reserved
    put16(file, 1); // an icon, not a cursor
    put16(file, std::uint16_t(pictures.size()));
    // The first entry follows the whole directory: for 3 pictures at 6 + 3 * 16 = 54. Kept in 64
    // bits so that passing 4 GiB shows in the check after the loop, which drops the file built so
    // far.
    std::uint64_t offset = kDirectorySize + std::uint64_t(kEntrySize) * pictures.size();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const QImage& picture = pictures[i];
        file.append(char(picture.width() == kMaxIconSide ? 0 : picture.width()));
        file.append(char(picture.height() == kMaxIconSide ? 0 : picture.height()));
        file.append('\0'); // no palette
        file.append('\0');
        put16(file, 1); // planes
        put16(file, 32); // bits a pixel
        put32(file, std::uint32_t(entries[i].size()));
        put32(file, std::uint32_t(offset));
        offset += std::uint64_t(entries[i].size());
    }
    // The directory's offsets are 32 bits.
    if (offset > 0xFFFFFFFFu)
        return { {}, refusal() };
    for (const QByteArray& entry : entries)
        file += entry;
    return { std::move(file), {} };
}

QImage squareIconPicture(const QImage& picture, int side)
{
    // A side of 0 or less also gives a null image, and so ends in bad_alloc.
    QImage square(side, side, QImage::Format_ARGB32);
    if (square.isNull())
        throw std::bad_alloc();
    square.fill(Qt::transparent);
    const QImage pixels = asArgb32(picture);
    // Nothing is scaled. A picture 33 wide in a square of 48 gets 7 columns on its left and 8 on
    // its right; one 100 wide starts at column 0 and loses its last 52.
    const int width = std::min(pixels.width(), side), height = std::min(pixels.height(), side);
    const int left = (side - width) / 2, top = (side - height) / 2;
    // Copied row by row rather than painted: the pixels, alpha and all, go in as they are.
    for (int y = 0; y < height; ++y)
        std::memcpy(square.scanLine(top + y) + 4 * left, pixels.constScanLine(y), std::size_t(width) * 4);
    return square;
}

} // namespace thumbrix::picture
