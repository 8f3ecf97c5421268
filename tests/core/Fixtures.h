#pragma once

// Small pictures built byte by byte, so that each test shows exactly what it feeds the decoder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace fixtures {

inline void put16(QByteArray& b, std::uint16_t v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}

inline void put32(QByteArray& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

/// A BITMAPINFOHEADER-style header of `size` bytes (40, 108 or 124); the rest zero.
inline QByteArray infoHeader(std::uint32_t size, std::int32_t w, std::int32_t h, std::uint16_t bits,
    std::uint32_t compression, std::uint32_t colours = 0)
{
    QByteArray b;
    put32(b, size);
    put32(b, std::uint32_t(w));
    put32(b, std::uint32_t(h));
    put16(b, 1);
    put16(b, bits);
    put32(b, compression);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, colours);
    put32(b, 0);
    b.append(QByteArray(int(size) - 40, '\0'));
    return b;
}

/// A BMP file: file header, the given DIB header (and palette or masks), then the pixel data.
inline QByteArray bmpFile(const QByteArray& dibHeader, const QByteArray& pixels)
{
    QByteArray b("BM");
    put32(b, std::uint32_t(14 + dibHeader.size() + pixels.size()));
    put32(b, 0);
    put32(b, std::uint32_t(14 + dibHeader.size()));
    return b + dibHeader + pixels;
}

inline QByteArray palette(const std::vector<QRgb>& colours)
{
    QByteArray b;
    for (QRgb c : colours) {
        b.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    }
    return b;
}

/// An icon file whose entries are given as (width, height, bit count, image data).
struct IconEntry {
    int width;
    int height;
    int bits;
    QByteArray data;
};

inline QByteArray iconFile(const std::vector<IconEntry>& entries)
{
    QByteArray b;
    put16(b, 0);
    put16(b, 1);
    put16(b, std::uint16_t(entries.size()));
    std::uint32_t offset = 6 + 16 * std::uint32_t(entries.size());
    for (const IconEntry& e : entries) {
        b.append(char(e.width >= 256 ? 0 : e.width)).append(char(e.height >= 256 ? 0 : e.height));
        b.append('\0').append('\0');
        put16(b, 1);
        put16(b, std::uint16_t(e.bits));
        put32(b, std::uint32_t(e.data.size()));
        put32(b, offset);
        offset += std::uint32_t(e.data.size());
    }
    for (const IconEntry& e : entries)
        b += e.data;
    return b;
}

/// The DIB of an uncompressed 32-bit icon image of one colour, with its AND mask all clear.
inline QByteArray iconDib32(int w, int h, QRgb colour)
{
    QByteArray b = infoHeader(40, w, 2 * h, 32, 0);
    for (int i = 0; i < w * h; ++i)
        b.append(char(qBlue(colour)))
            .append(char(qGreen(colour)))
            .append(char(qRed(colour)))
            .append(char(qAlpha(colour)));
    const int maskStride = ((w + 31) / 32) * 4;
    b.append(QByteArray(maskStride * h, '\0'));
    return b;
}

/// The same as a 24-bit image.
inline QByteArray iconDib24(int w, int h, QRgb colour)
{
    QByteArray b = infoHeader(40, w, 2 * h, 24, 0);
    const int stride = (w * 3 + 3) & ~3;
    for (int y = 0; y < h; ++y) {
        QByteArray row;
        for (int x = 0; x < w; ++x)
            row.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
        row.append(QByteArray(stride - row.size(), '\0'));
        b += row;
    }
    const int maskStride = ((w + 31) / 32) * 4;
    b.append(QByteArray(maskStride * h, '\0'));
    return b;
}

/// The JPEG with an EXIF block of the given orientation put right behind its start-of-image marker.
inline QByteArray withOrientation(QByteArray jpeg, std::uint16_t orientation)
{
    QByteArray exif("\xFF\xE1\x00\x22"
                    "Exif\0\0"
                    "II\x2A\0\x08\0\0\0"
                    "\x01\0"
                    "\x12\x01\x03\0\x01\0\0\0",
        28);
    put16(exif, orientation);
    exif.append(QByteArray(6, '\0'));
    jpeg.insert(2, exif);
    return jpeg;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// A picture of one colour, written in Qt's own format for the extension.
inline bool writeSolid(const QString& path, int w, int h, QRgb colour, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, format, 95);
}

/// Gradients across and down, with every level of the third channel and of alpha met: a picture
/// in which a swapped channel, a turned picture or a lost alpha shows.
inline QImage colourful(QSize size, bool alpha)
{
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                qRgba(x * 255 / (size.width() - 1), y * 255 / (size.height() - 1), (x * 3 + y * 5) % 256,
                    alpha ? (x * 29 + y * 7) % 256 : 255));
    return image;
}

#ifdef Q_OS_LINUX
/// The files this process holds open in the folder that no name leads to any more.
inline QStringList heldWithoutAName(const QString& folder)
{
    QStringList held;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // Every kind: a link to a file without a name is listed as the file it leads to.
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length = ::readlink(qPrintable(fds.filePath(fd)), target, sizeof target);
        const QString named = QString::fromLocal8Bit(target, length > 0 ? length : 0);
        if (named.startsWith(folder + u'/') && named.endsWith(QStringLiteral(" (deleted)")))
            held << fds.filePath(fd);
    }
    return held;
}
#endif

} // namespace fixtures
