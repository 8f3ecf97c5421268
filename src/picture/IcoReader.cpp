/*
 * Picks one image out of an icon or cursor file and decodes it. The choice is made while the
 * reader is constructed: the constructor reads the directory, has readEntry look at the header
 * each entry points to, and keeps the best in chosen_. readWhole then goes back to the same device
 * for that entry alone, either as a PNG file cut out by pngBytes or as a bitmap whose mask becomes
 * alpha. What is wrong with the file is left as text in error_, after which readWhole returns a
 * null image.
 */
#include "IcoReader.h"

#include "CannotRead.h"
#include "DibFormat.h"
#include "DibRows.h"
#include "EmbeddedPng.h"
#include "PngReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <new>

namespace thumbrix::picture {

namespace {

constexpr qint64 kDirectoryEntryBytes = 16;

// One entry, as its own header describes it.
struct Entry {
    qint64 offset = 0;
    qint64 statedBytes = 0; ///< what the directory says the entry takes
    bool png = false;
    DibFormat dib; ///< of a bitmap entry
    // Stays invalid when error is set, since no failing path of readEntry gives it a valid value.
    QSize size;
    int depth = 0;
    QString error; ///< why it cannot be read
};

// The bits a PNG pixel takes, from its header: bit depth by the channels of its colour type.
int pngDepth(const QByteArray& png)
{
    // Bit depth and colour type are bytes 24 and 25, so 26 bytes are needed; fewer give 0, the
    // lowest rank among entries of one size. Colour type 6 at 8 bits gives 4 * 8 = 32.
    if (png.size() < 26)
        return 0;
    const int bitDepth = std::uint8_t(png[24]);
    switch (std::uint8_t(png[25])) {
    case 2:
        return 3 * bitDepth;
    case 4:
        return 2 * bitDepth;
    case 6:
        return 4 * bitDepth;
    default:
        return bitDepth;
    }
}

// The index must be of an entry that lies wholly in the directory bytes: the constructor sees to
// that, and nothing here checks it.
Entry readEntry(QIODevice& file, const QByteArray& directory, int index)
{
    Entry e;
    // Entry 2 starts at 6 + 2 * 16 = 38, so its length is at 46 and its offset at 50.
    const qsizetype at = 6 + qsizetype(index) * kDirectoryEntryBytes;
    e.statedBytes = qFromLittleEndian<quint32>(directory.constData() + at + 8);
    e.offset = qFromLittleEndian<quint32>(directory.constData() + at + 12);
    if (e.offset >= file.size() || !file.seek(e.offset)) {
        e.error
            = QCoreApplication::translate("picture", "an icon whose image lies beyond the end of the file");
        return e;
    }
    const QByteArray head = file.read(kMostDibHeaderBytes);
    if (isPng(head)) {
        e.png = true;
        e.size = pngHeaderSize(head);
        e.depth = pngDepth(head);
        if (!e.size.isValid())
            e.error
                = QCoreApplication::translate("picture", "the PNG picture inside the icon cannot be read");
        return e;
    }
    ParsedDib parsed = parseDib(head, true);
    if (!parsed.error.isEmpty()) {
        e.error = parsed.error;
        return e;
    }
    e.dib = std::move(parsed.format);
    // Refused here, so that bitmap() meets neither coding.
    if (e.dib.coding == DibCoding::Jpeg || e.dib.coding == DibCoding::Png) {
        e.error = QCoreApplication::translate(
            "picture", "an icon image that holds a JPEG or PNG inside a bitmap");
        return e;
    }
    e.size = QSize(int(std::min<std::int64_t>(e.dib.width, INT32_MAX)), int(e.dib.height));
    e.depth = e.dib.bits;
    return e;
}

// From the entry's start: the PNG file, up to its end marker when that lies within the file
// (a directory may state a few bytes too few), else as long as the directory says.
QByteArray pngBytes(QIODevice& file, const Entry& e)
{
    // The chunks begin after the 8 bytes of the PNG signature.
    qint64 at = 8;
    const qint64 rest = file.size() - e.offset;
    QByteArray chunkHead;
    while (at + 8 <= rest) {
        if (!file.seek(e.offset + at) || (chunkHead = file.read(8)).size() < 8)
            break;
        // A chunk is its data and 12 bytes more: length, type and checksum. A first chunk with 13
        // bytes of data leads from 8 to 33. The sum is made in 64 bits, so a large stated length
        // cannot wrap, and each step goes forward by at least 12, which ends the loop.
        const qint64 next = at + 12 + qint64(qFromBigEndian<quint32>(chunkHead.constData() + 0));
        if (chunkHead.mid(4, 4) == "IEND") {
            if (next <= rest)
                at = next;
            else
                break;
            file.seek(e.offset);
            return file.read(at);
        }
        at = next;
    }
    file.seek(e.offset);
    return file.read(std::min(e.statedBytes, rest));
}

class IcoReader final : public PictureReader {
public:
    IcoReader(QIODevice& file, int side);

    QSize storedSize() const override { return chosen_.size; }
    QImage readWhole() override;
    QString error() const override { return error_; }
    // Known once an embedded picture is read.
    QByteArray iccProfile() const override { return profile_; }
    ColourModel colourModel() const override { return model_; }

private:
    QImage bitmap();

    // Not owned; it must outlive the reader, as readWhole seeks in it again.
    QIODevice& file_;
    Entry chosen_;
    QString error_;
    QByteArray profile_;
    ColourModel model_ = ColourModel::Rgb;
};

IcoReader::IcoReader(QIODevice& file, int side)
    : file_(file)
{
    if (!file_.seek(0)) {
        error_ = cannotRead(file_);
        return;
    }
    QByteArray directory = file_.read(6);
    const int count = directory.size() == 6 ? int(qFromLittleEndian<quint16>(directory.constData() + 4)) : 0;
    if (count == 0) {
        error_ = QCoreApplication::translate("picture", "an icon with no entries");
        return;
    }
    directory += file_.read(kDirectoryEntryBytes * count);
    // Only complete entries count: 50 bytes after the header make 3, whatever number the header
    // states.
    const int listed = int((directory.size() - 6) / kDirectoryEntryBytes);
    if (listed == 0) {
        error_ = QCoreApplication::translate("picture", "an icon whose list of entries is cut short");
        return;
    }
    // Below any key a readable entry can have, so the first readable one replaces a failed entry
    // kept from index 0.
    std::array<std::int64_t, 3> bestKey { -1, -1, -1 };
    for (int i = 0; i < listed; ++i) {
        Entry e = readEntry(file_, directory, i);
        if (!e.error.isEmpty()) {
            // Kept for its error, which is what the user is told if no other entry can be read.
            if (i == 0)
                chosen_ = std::move(e);
            continue;
        }
        const bool asked = side > 0 && e.size == QSize(side, side);
        // Compared from left to right: with side 32, a 32 × 32 entry of 8 bits, { 1, 1024, 8 },
        // beats a 256 × 256 one of 32 bits, { 0, 65536, 32 }. Equal keys leave the earlier entry
        // in place.
        const std::array<std::int64_t, 3> key { asked, std::int64_t(e.size.width()) * e.size.height(), e.depth };
        if (key > bestKey) {
            bestKey = key;
            chosen_ = std::move(e);
        }
    }
    error_ = chosen_.error;
}

QImage IcoReader::readWhole()
{
    if (!error_.isEmpty())
        return {};
    if (chosen_.png) {
        EmbeddedPicture png = decodeEmbeddedPng(pngBytes(file_, chosen_));
        if (!png.error.isEmpty())
            error_ = QCoreApplication::translate("picture", "the icon's PNG image cannot be read: %1").arg(png.error);
        profile_ = png.iccProfile;
        return std::move(png.image);
    }
    return bitmap();
}

// The bitmap's colours, then its mask: a clear bit shows the colour, a set one the background.
// A 32-bit image's own alpha counts instead, unless every pixel has alpha 0.
QImage IcoReader::bitmap()
{
    const DibFormat& f = chosen_.dib;
    const bool rle = f.coding == DibCoding::Rle8 || f.coding == DibCoding::Rle4;
    // Mask rows are padded to whole 32-bit words: 48 pixels take (79 / 32) * 4 = 8 bytes.
    const std::int64_t maskStride = ((f.width + 31) / 32) * 4;
    const std::int64_t colourBytes = rle ? f.dataBytes : f.stride() * f.height;
    // A 32 × 32 image of 32 bits behind a 40-byte header has its mask at 40 + 4096 = 4136 and ends
    // at 4136 + 4 * 32 = 4264.
    const std::int64_t maskAt = f.headerBytes + colourBytes;
    const std::int64_t whole = maskAt + maskStride * f.height;
    if (!file_.seek(chosen_.offset)) {
        error_ = cannotRead(file_);
        return {};
    }
    // A profile the header names lies behind the mask, within the entry.
    constexpr std::int64_t kMostProfileBytes = 64 << 20;
    // A profile outside these bounds is ignored and the picture is still read.
    const bool profiled = f.profileBytes > 0 && f.profileBytes <= kMostProfileBytes && f.profileOffset >= 0;
    const std::int64_t profileEnd = profiled ? f.profileOffset + f.profileBytes : 0;
    QBuffer entry;
    // The length comes from the bitmap's own header, not from statedBytes, and is held to what the
    // file has left, so a false size in the header asks for no more than that.
    entry.setData(file_.read(std::min<std::int64_t>(std::max(whole, profileEnd), file_.size() - chosen_.offset)));
    entry.open(QIODevice::ReadOnly);
    if (profiled && entry.size() >= profileEnd)
        profile_ = entry.data().mid(qsizetype(f.profileOffset), qsizetype(f.profileBytes));
    // Run-length coded colours are not held to this: a shortage there is left to readRow.
    if (!rle && entry.size() < maskAt) {
        error_ = QCoreApplication::translate("picture", "the icon's image is cut short");
        return {};
    }

    QImage image(chosen_.size, QImage::Format_ARGB32);
    if (image.isNull())
        throw std::bad_alloc();
    DibRows rows(entry, f.headerBytes, f);
    const int h = image.height(), w = image.width();
    for (int i = 0; i < h; ++i) {
        if (!rows.readRow(image.scanLine(rows.bottomUp() ? h - 1 - i : i))) {
            error_ = rows.error();
            return {};
        }
    }
    // One pixel with some alpha is enough to return the image without looking at the mask.
    // Otherwise all pixels are made opaque first, as the mask below can only take alpha away.
    if (f.hasAlpha()) {
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            if (std::any_of(line, line + w, [](QRgb c) { return qAlpha(c) != 0; }))
                return image;
        }
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::for_each(line, line + w, [](QRgb& c) { c |= 0xFF000000u; });
        }
    }
    // No mask at all is taken for an opaque one; half a mask is a file cut short.
    if (entry.size() <= maskAt || (rle && f.dataBytes == 0))
        return image;
    if (entry.size() < whole) {
        error_ = QCoreApplication::translate("picture", "the icon's mask is cut short");
        return {};
    }
    const QByteArray& bytes = entry.data();
    for (int i = 0; i < h; ++i) {
        // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1. The mask's rows run
        // in the same direction as the colours'.
        const char* maskRow = bytes.constData() + maskAt + maskStride * i;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(f.bottomUp ? h - 1 - i : i));
        for (int x = 0; x < w; ++x)
            if ((std::uint8_t(maskRow[x / 8]) >> (7 - x % 8)) & 1)
                line[x] &= 0x00FFFFFFu;
    }
    return image;
}

} // namespace

// Two zero bytes, then type 1 for an icon or 2 for a cursor. The constructor does not check these
// again.
bool acceptsIcon(const QByteArray& head)
{
    return head.size() >= 6 && qFromLittleEndian<quint16>(head.constData() + 0) == 0
        && (qFromLittleEndian<quint16>(head.constData() + 2) == 1
            || qFromLittleEndian<quint16>(head.constData() + 2) == 2);
}

std::unique_ptr<PictureReader> openIcon(QIODevice& file)
{
    // A side of 0 matches no entry, which leaves size and depth to decide.
    return openIcon(file, 0);
}

std::unique_ptr<PictureReader> openIcon(QIODevice& file, int side)
{
    return std::make_unique<IcoReader>(file, side);
}

} // namespace thumbrix::picture
