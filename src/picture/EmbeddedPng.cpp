/*
 * Decodes a PNG held inside another picture file and, separately, takes the size from its header
 * without decoding. Decoding puts the bytes behind a memory buffer and goes through the format
 * table's reader: open it, check its error, check the size against the limits, and only then read
 * pixels. A refusal comes back as a null image with a message.
 */
#include "EmbeddedPng.h"

#include "PictureLimits.h"
#include "PictureReader.h"
#include "PngReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QtEndian>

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

} // namespace

QSize pngHeaderSize(const QByteArray& png)
{
    // The signature takes 8 bytes and the chunk length 4; the type lies at 12, width at 16, height
    // at 20, so 24 bytes cover the reads below.
    if (png.size() < 24 || !isPng(png) || png.mid(12, 4) != "IHDR")
        return {};
    const std::uint32_t w = qFromBigEndian<quint32>(png.constData() + 16),
                        h = qFromBigEndian<quint32>(png.constData() + 20);
    // Anything above 0x7FFFFFFF would not fit the int that QSize holds.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return {};
    return { int(w), int(h) };
}

EmbeddedPicture decodeEmbeddedPng(const QByteArray& png)
{
    // Only a PNG: a BMP inside a BMP inside a BMP would have no end.
    if (!isPng(png))
        return { {}, QCoreApplication::translate("picture", "the PNG picture inside it cannot be read"), {} };
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    if (const PictureFormat* format = formatOf(png.left(kFormatHeadBytes))) {
        const std::unique_ptr<PictureReader> reader = format->open(buffer);
        if (!reader->error().isEmpty())
            return { {}, reader->error(), {} };
        const QSize size = reader->storedSize();
        // This must come before readWhole, so that an oversized picture is refused without its
        // pixels being read.
        if (!fitsPictureLimits(size.width(), size.height()))
            return { {}, beyondLimits(size), {} };
        QImage image = reader->readWhole();
        const QString error = image.isNull() ? reader->error() : QString();
        return { std::move(image), error, reader->iccProfile() };
    }

    return { {}, QCoreApplication::translate("picture", "the PNG picture inside it cannot be read"), {} };
}

} // namespace thumbrix::picture
