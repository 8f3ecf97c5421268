#include "PictureDecoder.h"

#include "FileSystem.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace thumbrix::host {

namespace {

// Qt refuses images above its allocation limit; ours is the pixel limit, with room for it.
const bool allocationLimitSet = [] {
    QImageReader::setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 64);
    return true;
}();

std::uint16_t le16(const QByteArray& b, qsizetype at)
{
    return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}

// The icon directory entry to read: the largest image, then the deepest.
int bestIconIndex(const QByteArray& bytes)
{
    if (bytes.size() < 6 || le16(bytes, 0) != 0 || le16(bytes, 2) != 1)
        return 0;
    const int count = le16(bytes, 4);
    int best = 0;
    std::array<long, 2> bestKey { -1, -1 };
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = 6 + qsizetype(i) * 16;
        if (entry + 16 > bytes.size())
            break;
        const int w = std::uint8_t(bytes[entry]) == 0 ? 256 : std::uint8_t(bytes[entry]);
        const int h = std::uint8_t(bytes[entry + 1]) == 0 ? 256 : std::uint8_t(bytes[entry + 1]);
        int depth = le16(bytes, entry + 6);
        if (depth == 0) {
            const int colours = std::uint8_t(bytes[entry + 2]);
            depth = colours == 0 ? 32 : colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
        }
        const std::array<long, 2> key { long(w) * h, depth };
        if (key > bestKey) {
            bestKey = key;
            best = i;
        }
    }
    return best;
}

QImage opaque(QImage image, QRgb background)
{
    if (!image.hasAlphaChannel())
        return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(background);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

std::int32_t le32(const QByteArray& b, qsizetype at)
{
    return std::int32_t(std::uint32_t(le16(b, at)) | (std::uint32_t(le16(b, at + 2)) << 16));
}

// The size a BMP header declares, read here because Qt's reader says nothing of a size it
// refuses to handle.
std::optional<QSize> declaredBmpSize(const QByteArray& b)
{
    if (b.size() < 26 || !b.startsWith("BM"))
        return std::nullopt;
    // Qt reads any header shorter than 40 bytes as the 12-byte OS/2 one.
    const std::int32_t headerSize = le32(b, 14);
    if (headerSize < 40)
        return QSize(le16(b, 18), le16(b, 20));
    const std::int64_t h = le32(b, 22);
    return QSize(le32(b, 18), int(std::min<std::int64_t>(h < 0 ? -h : h, INT32_MAX)));
}

// For an uncompressed BMP, how many bytes its header says the file holds; none for the
// compressed kinds, whose data may be far smaller than the picture.
std::optional<std::int64_t> declaredBmpBytes(const QByteArray& b)
{
    if (b.size() < 26 || !b.startsWith("BM"))
        return std::nullopt;
    const std::int64_t offset = std::uint32_t(le32(b, 10));
    const std::int32_t headerSize = le32(b, 14);
    std::int64_t w = 0, h = 0, bits = 0, compression = 0;
    if (headerSize < 40) {
        w = le16(b, 18);
        h = le16(b, 20);
        bits = le16(b, 24);
    } else if (b.size() >= 34) {
        w = std::abs(std::int64_t(le32(b, 18)));
        h = std::abs(std::int64_t(le32(b, 22)));
        bits = le16(b, 28);
        compression = le32(b, 30);
    } else {
        return std::nullopt;
    }
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (!uncompressed || bits == 0)
        return std::nullopt;
    const std::int64_t stride = ((w * bits + 31) / 32) * 4;
    return offset + stride * h;
}

// Whether a JPEG's main picture ends with its end marker. The segments before the first scan
// are stepped over, so that the end marker of a thumbnail inside them does not count; stray
// bytes between segments are passed over as the decoder passes over them. None when no scan
// starts in the file.
std::optional<bool> jpegHasEnd(const QByteArray& b)
{
    qsizetype at = 2;
    while (at + 4 <= b.size()) {
        if (std::uint8_t(b[at]) != 0xFF || std::uint8_t(b[at + 1]) == 0xFF
            || std::uint8_t(b[at + 1]) == 0x00) {
            ++at;
            continue;
        }
        const std::uint8_t marker = std::uint8_t(b[at + 1]);
        if (marker == 0xDA)
            return b.lastIndexOf("\xFF\xD9") > at;
        const qsizetype length = (qsizetype(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
        at += 2 + std::max<qsizetype>(length, 2);
    }
    return std::nullopt;
}

QString tooLarge(QSize size)
{
    return QStringLiteral("the picture is %1 × %2 pixels, more than the %3 megapixels it may have")
        .arg(size.width())
        .arg(size.height())
        .arg(kMaxPicturePixels / 1000000);
}

bool exceedsLimit(QSize size)
{
    return std::int64_t(std::abs(size.width())) * std::abs(size.height()) > kMaxPicturePixels;
}

bool swapsSides(QImageIOHandler::Transformations t)
{
    return t & QImageIOHandler::TransformationRotate90;
}

} // namespace

LoadedPicture decodePicture(const QByteArray& bytes, QRgb background, const ReducedSize& reducedSize)
{
    (void)allocationLimitSet;
    if (bytes.isEmpty())
        return { {}, {}, QStringLiteral("the file is empty") };

    if (const auto declared = declaredBmpSize(bytes); declared && exceedsLimit(*declared))
        return { {}, {}, tooLarge(*declared) };
    if (const auto needed = declaredBmpBytes(bytes); needed && *needed > bytes.size())
        return { {}, {},
            QStringLiteral("the file is shorter than its header says (%1 of %2 bytes)")
                .arg(bytes.size())
                .arg(*needed) };

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return { {}, {}, QStringLiteral("it is not a readable BMP, JPEG or icon picture") };
    if (format == "ico")
        reader.jumpToImage(bestIconIndex(bytes));
    // A cut-off JPEG would decode with its missing part grey: refused, so that no half picture
    // passes for a thumbnail.
    if (format == "jpeg" && jpegHasEnd(bytes) == false)
        return { {}, {}, QStringLiteral("the JPEG file is cut short (its end is missing)") };

    const QSize stored = reader.size();
    if (stored.isValid() && exceedsLimit(stored))
        return { {}, {}, tooLarge(stored) };

    const bool sidesSwap = swapsSides(reader.transformation());
    const QSize upright = sidesSwap ? stored.transposed() : stored;

    if (format == "jpeg" && reducedSize && stored.isValid()) {
        // The decoder scales by 1/2, 1/4 or 1/8 at almost no cost; take the smallest that
        // still gives what was asked for.
        const QSize wanted = reducedSize(upright);
        const QSize need = sidesSwap ? wanted.transposed() : wanted;
        for (int d : { 8, 4, 2 }) {
            const QSize reduced(stored.width() / d, stored.height() / d);
            if (reduced.width() >= need.width() && reduced.height() >= need.height() && !reduced.isEmpty()) {
                reader.setScaledSize(reduced);
                break;
            }
        }
    }

    QImage image = reader.read();
    if (image.isNull()) {
        const QString reason = reader.errorString();
        return { {}, {}, QStringLiteral("it cannot be read as a picture (%1)").arg(reason) };
    }
    const QSize fullSize = stored.isValid() ? upright : image.size();
    return { opaque(std::move(image), background), fullSize, {} };
}

LoadedPicture LoadPicture(const QString& path, QRgb background, const ReducedSize& reducedSize)
{
    switch (pathKind(path)) {
    case PathKind::Missing:
        return { {}, {}, QStringLiteral("the file does not exist") };
    case PathKind::Folder:
        return { {}, {}, QStringLiteral("it is a folder") };
    default:
        break;
    }
    QFile file;
    if (const auto reason = openForReading(file, path))
        return { {}, {}, QStringLiteral("the file cannot be opened (%1)").arg(*reason) };
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return { {}, {}, QStringLiteral("the file cannot be read (%1)").arg(file.errorString()) };
    return decodePicture(bytes, background, reducedSize);
}

} // namespace thumbrix::host
