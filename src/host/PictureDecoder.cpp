#include "PictureDecoder.h"

#include "FileSystem.h"
#include "PictureLimits.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>

namespace thumbrix::host {

namespace {

// Qt refuses images above its allocation limit; ours is the pixel limit, with room for it.
const bool allocationLimitSet = [] {
    QImageReader::setAllocationLimit(kReaderAllocationLimitMiB);
    return true;
}();

std::uint16_t le16(const QByteArray& b, qsizetype at)
{
    return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}

std::int32_t le32(const QByteArray& b, qsizetype at)
{
    return std::int32_t(std::uint32_t(le16(b, at)) | (std::uint32_t(le16(b, at + 2)) << 16));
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

// The PNG file that an icon entry may hold instead of a DIB; none for a DIB entry.
std::optional<QByteArray> iconPng(const QByteArray& bytes, int index)
{
    const qsizetype entry = 6 + qsizetype(index) * 16;
    if (entry + 16 > bytes.size())
        return std::nullopt;
    const qsizetype size = std::uint32_t(le32(bytes, entry + 8));
    const qsizetype offset = std::uint32_t(le32(bytes, entry + 12));
    const QByteArray data = bytes.mid(offset, size);
    if (!data.startsWith("\x89PNG\r\n\x1a\n"))
        return std::nullopt;
    return data;
}

// Qt gives a null image when it cannot have the memory for one: a shortage like any other.
QImage madeOrThrow(QImage image)
{
    if (image.isNull())
        throw std::bad_alloc();
    return image;
}

QImage opaque(QImage image, QRgb background)
{
    if (!image.hasAlphaChannel())
        return image.format() == QImage::Format_RGB32
            ? image
            : madeOrThrow(image.convertToFormat(QImage::Format_RGB32));
    QImage flat = madeOrThrow(QImage(image.size(), QImage::Format_RGB32));
    flat.fill(background);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

// What a BMP header declares, read once. Qt's reader says nothing of a size it refuses to
// handle, nor of pixel data that ends early.
struct BmpHeader {
    std::int64_t width = 0; // magnitudes: a negative height only means the rows run top-down
    std::int64_t height = 0;
    std::int64_t bits = 0; // 0 when the file is too short to tell
    std::int64_t compression = 0;
    std::int64_t dataOffset = 0;
};

std::optional<BmpHeader> bmpHeader(const QByteArray& b)
{
    if (b.size() < 26 || !b.startsWith("BM"))
        return std::nullopt;
    BmpHeader h;
    h.dataOffset = std::uint32_t(le32(b, 10));
    // Qt reads any header shorter than 40 bytes as the 12-byte OS/2 one.
    if (le32(b, 14) < 40) {
        h.width = le16(b, 18);
        h.height = le16(b, 20);
        h.bits = le16(b, 24);
        return h;
    }
    // In 64 bits: a side may be -2147483648.
    h.width = std::abs(std::int64_t(le32(b, 18)));
    h.height = std::abs(std::int64_t(le32(b, 22)));
    if (b.size() >= 34) {
        h.bits = le16(b, 28);
        h.compression = le32(b, 30);
    }
    return h;
}

// For an uncompressed BMP, how many bytes its header says the file holds; none for the
// compressed kinds, whose data may be far smaller than the picture.
std::optional<std::int64_t> declaredBytes(const BmpHeader& h)
{
    const bool uncompressed = h.compression == 0 || h.compression == 3 || h.compression == 6;
    if (!uncompressed || h.bits == 0)
        return std::nullopt;
    // The stride stays below 2^48; its product with a height of up to 2^31 may not fit.
    const std::int64_t stride = ((h.width * h.bits + 31) / 32) * 4;
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    if (h.height > 0 && stride > (kMost - h.dataOffset) / h.height)
        return kMost;
    return h.dataOffset + stride * h.height;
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

QString tooLarge(std::int64_t width, std::int64_t height)
{
    return QStringLiteral("the picture is %1 × %2 pixels; a picture may have at most %3 pixels a side")
        .arg(width)
        .arg(height)
        .arg(kMaxPictureSide);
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

    if (const auto bmp = bmpHeader(bytes)) {
        if (!fitsPictureLimits(bmp->width, bmp->height))
            return { {}, {}, tooLarge(bmp->width, bmp->height) };
        if (const auto needed = declaredBytes(*bmp); needed && *needed > bytes.size())
            return { {}, {},
                QStringLiteral("the file is shorter than its header says (%1 of %2 bytes)")
                    .arg(bytes.size())
                    .arg(*needed) };
    }

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QBuffer pngBuffer; // outlives the reader, which may be handed it
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return { {}, {}, QStringLiteral("it is not a readable BMP, JPEG or icon picture") };
    // A PNG entry is read as the PNG file it is, at its own size and within the limits, whatever
    // size the icon's directory states for it.
    if (format == "ico") {
        const int best = bestIconIndex(bytes);
        if (const auto png = iconPng(bytes, best)) {
            pngBuffer.setData(*png);
            pngBuffer.open(QIODevice::ReadOnly);
            reader.setDevice(&pngBuffer);
        } else {
            reader.jumpToImage(best);
        }
    }
    // A cut-off JPEG would decode with its missing part grey: refused, so that no half picture
    // passes for a thumbnail.
    if (format == "jpeg" && jpegHasEnd(bytes) == false)
        return { {}, {}, QStringLiteral("the JPEG file is cut short (its end is missing)") };

    const QSize stored = reader.size();
    if (stored.isValid() && !fitsPictureLimits(stored.width(), stored.height()))
        return { {}, {}, tooLarge(stored.width(), stored.height()) };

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
