#include "EmbeddedPng.h"

#include "PictureLimits.h"
#include "PictureReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <new>

namespace thumbrix::picture {

namespace {

QString beyondLimits(QSize size)
{
    return QCoreApplication::translate(
        "picture", "the picture is %1 × %2 pixels; a picture may have at most %3 pixels a side")
        .arg(size.width())
        .arg(size.height())
        .arg(kMaxPictureSide);
}

std::uint32_t be32(const QByteArray& b, qsizetype at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

} // namespace

bool isPng(const QByteArray& bytes)
{
    return bytes.startsWith("\x89PNG\r\n\x1a\n");
}

QSize pngHeaderSize(const QByteArray& png)
{
    if (png.size() < 24 || !isPng(png) || png.mid(12, 4) != "IHDR")
        return {};
    const std::uint32_t w = be32(png, 16), h = be32(png, 20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return {};
    return { int(w), int(h) };
}

EmbeddedPicture decodeEmbeddedPng(const QByteArray& png)
{
    // Only a PNG: a BMP inside a BMP inside a BMP would have no end.
    if (!isPng(png))
        return { {}, QCoreApplication::translate("picture", "the PNG picture inside it cannot be read") };
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    if (const PictureFormat* format = formatOf(png.left(kFormatHeadBytes))) {
        const std::unique_ptr<PictureReader> reader = format->open(buffer);
        if (!reader->error().isEmpty())
            return { {}, reader->error() };
        const QSize size = reader->storedSize();
        if (!fitsPictureLimits(size.width(), size.height()))
            return { {}, beyondLimits(size) };
        QImage image = reader->readWhole();
        return { std::move(image), image.isNull() ? reader->error() : QString() };
    }

    // FALLBACK until the format table has a PNG reader: Qt's, for these embedded bytes only.
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (!size.isValid())
        return { {}, QCoreApplication::translate("picture", "the PNG picture inside it cannot be read") };
    if (!fitsPictureLimits(size.width(), size.height()))
        return { {}, beyondLimits(size) };
    QImage image = reader.read();
    if (image.isNull())
        return { {},
            QCoreApplication::translate("picture", "the PNG picture inside it cannot be read (%1)")
                .arg(reader.errorString()) };
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    return { std::move(image), {} };
}

} // namespace thumbrix::picture
