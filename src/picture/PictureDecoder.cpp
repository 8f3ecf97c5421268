#include "PictureDecoder.h"

#include "host/FileSystem.h"
#include "JpegEnd.h"
#include "AlphaOver.h"
#include "JpegRowSource.h"
#include "PictureReader.h"
#include "PictureLimits.h"
#include "StreamLimits.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>

namespace thumbrix::picture {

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

// Enough for every header that is checked before decoding.
constexpr qint64 kHeadBytes = 64;

// The PNG file that an icon entry may hold instead of a DIB; none for a DIB entry. `directory` is
// the start of the file, up to the end of its entries.
std::optional<QByteArray> iconPng(QIODevice& file, const QByteArray& directory, int index)
{
    const qsizetype entry = 6 + qsizetype(index) * 16;
    if (entry + 16 > directory.size())
        return std::nullopt;
    const qint64 size = std::uint32_t(le32(directory, entry + 8));
    const qint64 offset = std::uint32_t(le32(directory, entry + 12));
    const qint64 position = file.pos();
    QByteArray data;
    if (file.seek(offset))
        data = file.read(std::min(size, std::max<qint64>(file.size() - offset, 0)));
    file.seek(position);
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

QString tooLarge(std::int64_t width, std::int64_t height)
{
    return QCoreApplication::translate("picture", "the picture is %1 × %2 pixels; a picture may have at most %3 pixels a side")
        .arg(width)
        .arg(height)
        .arg(kMaxPictureSide);
}

bool swapsSides(QImageIOHandler::Transformations t)
{
    return t & QImageIOHandler::TransformationRotate90;
}

// Mirrored or flipped first, then turned a quarter clockwise, as the orientation tag asks.
QImage turnedUpright(QImage image, QImageIOHandler::Transformations t)
{
    if (t & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        image = image.mirrored(
            t & QImageIOHandler::TransformationMirror, t & QImageIOHandler::TransformationFlip);
    if (t & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// JPEGs are decoded here rather than by Qt's reader, with its settings and so its pixels (the
// decoder's 1/2, 1/4 or 1/8 scale, then a smooth scaling to the reduced size, then the turn
// upright): fed from a file, that reader hands the decoder 4 KB at a time, which keeps it off its
// fast path.
LoadedPicture decodedJpeg(QIODevice& file, int denominator, QSize reduced,
    QImageIOHandler::Transformations turn, QSize fullSize, QRgb background)
{
    if (!file.seek(0))
        return { {}, {}, QCoreApplication::translate("picture", "the file cannot be read (%1)").arg(file.errorString()) };
    DecodedJpeg decoded = decodeJpeg(file, denominator);
    if (decoded.image.isNull())
        return { {}, {}, decoded.error };
    QImage image = std::move(decoded.image);
    if (reduced.isValid() && image.size() != reduced)
        image = madeOrThrow(image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return { opaque(madeOrThrow(turnedUpright(std::move(image), turn)), background), fullSize, {} };
}

// A file of a format that a reader of this folder reads: header, limits, pixels, then the turn
// upright and the background, each done here once for every such format.
LoadedPicture decodedByReader(const PictureFormat& format, QIODevice& file, QRgb background)
{
    const std::unique_ptr<PictureReader> reader = format.open(file);
    if (!reader->error().isEmpty())
        return { {}, {}, reader->error() };
    const QSize stored = reader->storedSize();
    if (!fitsPictureLimits(stored.width(), stored.height()))
        return { {}, {}, tooLarge(stored.width(), stored.height()) };
    QImage image = reader->readWhole();
    if (image.isNull())
        return { {}, {}, reader->error() };
    if (image.hasAlphaChannel())
        image = alphaOverBackground(image, background);
    image = madeOrThrow(turnedUpright(std::move(image), reader->transformation()));
    const QSize upright = image.size();
    return { opaque(std::move(image), background), upright, {} };
}

} // namespace

LoadedPicture decodePicture(QIODevice& file, QRgb background, const ReducedSize& reducedSize)
{
    (void)allocationLimitSet;
    const qint64 size = file.size();
    if (size == 0)
        return { {}, {}, QCoreApplication::translate("picture", "the file is empty") };

    // The headers' checks read the file's first bytes only; the icon directory may be longer.
    QByteArray head = file.peek(kHeadBytes);
    if (const PictureFormat* format = formatOf(head))
        return decodedByReader(*format, file, background);
    if (const auto bmp = bmpHeader(head)) {
        if (!fitsPictureLimits(bmp->width, bmp->height))
            return { {}, {}, tooLarge(bmp->width, bmp->height) };
        if (const auto needed = declaredBytes(*bmp); needed && *needed > size)
            return { {}, {},
                QCoreApplication::translate("picture", "the file is shorter than its header says (%1 of %2 bytes)")
                    .arg(size)
                    .arg(*needed) };
    }

    QBuffer pngBuffer; // outlives the reader, which may be handed it
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return { {}, {}, QCoreApplication::translate("picture", "it is not a readable BMP, JPEG or icon picture") };
    // A PNG entry is read as the PNG file it is, at its own size and within the limits, whatever
    // size the icon's directory states for it.
    if (format == "ico") {
        if (head.size() >= 6)
            head = file.peek(6 + 16 * qint64(le16(head, 4)));
        const int best = bestIconIndex(head);
        if (const auto png = iconPng(file, head, best)) {
            pngBuffer.setData(*png);
            pngBuffer.open(QIODevice::ReadOnly);
            reader.setDevice(&pngBuffer);
        } else {
            reader.jumpToImage(best);
        }
    }
    // A cut-off JPEG would decode with its missing part grey: refused, so that no half picture
    // passes for a thumbnail.
    if (format == "jpeg" && jpegHasEnd(file) == false)
        return { {}, {}, QCoreApplication::translate("picture", "the JPEG file is cut short (its end is missing)") };

    const QSize stored = reader.size();
    const bool sidesSwap = swapsSides(reader.transformation());
    const QSize upright = sidesSwap ? stored.transposed() : stored;

    int denominator = 1;
    QSize reduced;
    if (format == "jpeg" && reducedSize && stored.isValid()) {
        // The decoder scales by 1/2, 1/4 or 1/8 at almost no cost; take the smallest that
        // still gives what was asked for.
        const QSize wanted = reducedSize(upright);
        const QSize need = sidesSwap ? wanted.transposed() : wanted;
        for (int d : { 8, 4, 2 }) {
            reduced = QSize(stored.width() / d, stored.height() / d);
            if (reduced.width() >= need.width() && reduced.height() >= need.height() && !reduced.isEmpty()) {
                denominator = d;
                break;
            }
        }
    }
    if (stored.isValid()) {
        // A JPEG decoded reduced is held only at its reduced size (rounded up by the decoder):
        // that is what the picture limits bound, within the limits of the decoder itself.
        const std::int64_t heldWidth = (std::int64_t(stored.width()) + denominator - 1) / denominator;
        const std::int64_t heldHeight = (std::int64_t(stored.height()) + denominator - 1) / denominator;
        if (denominator > 1 && !fitsStreamLimits(stored.width(), stored.height()))
            return { {}, {}, beyondStreamLimits(stored.width(), stored.height()) };
        if (!fitsPictureLimits(heldWidth, heldHeight))
            return { {}, {}, tooLarge(stored.width(), stored.height()) };
    }
    if (format == "jpeg" && stored.isValid())
        return decodedJpeg(file, denominator, denominator == 1 ? QSize() : reduced, reader.transformation(),
            upright, background);

    QImage image = reader.read();
    if (image.isNull()) {
        const QString reason = reader.errorString();
        return { {}, {}, QCoreApplication::translate("picture", "it cannot be read as a picture (%1)").arg(reason) };
    }
    const QSize fullSize = stored.isValid() ? upright : image.size();
    return { opaque(std::move(image), background), fullSize, {} };
}

LoadedPicture decodePicture(const QByteArray& bytes, QRgb background, const ReducedSize& reducedSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodePicture(buffer, background, reducedSize);
}

LoadedPicture LoadPicture(const QString& path, QRgb background, const ReducedSize& reducedSize)
{
    switch (host::pathKind(path)) {
    case host::PathKind::Missing:
        return { {}, {}, QCoreApplication::translate("picture", "the file does not exist") };
    case host::PathKind::Folder:
        return { {}, {}, QCoreApplication::translate("picture", "it is a folder") };
    case host::PathKind::Other:
        // Opening a pipe would wait for a writer, for ever.
        return { {}, {}, QCoreApplication::translate("picture", "it is not a regular file (a pipe, a device or a socket)") };
    default:
        break;
    }
    QFile file;
    if (const auto reason = host::openForReading(file, path))
        return { {}, {}, QCoreApplication::translate("picture", "the file cannot be opened (%1)").arg(*reason) };
    return decodePicture(file, background, reducedSize);
}

} // namespace thumbrix::picture
