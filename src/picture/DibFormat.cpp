/*
 * Reads the header of a bitmap, from a BMP file or an icon, into a DibFormat: its size, coding,
 * colour masks, palette, and how many bytes lie before the pixels. The header's own length comes
 * first, because it tells which fields exist; the compression is judged next, and the masks and
 * palette follow from it. The first thing that does not fit ends the parsing with a reason for the
 * user. The pixels themselves are not looked at.
 */
#include "DibFormat.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>

namespace thumbrix::picture {

namespace {

// The codings a header may name. OS/2 headers give 3 and 4 other meanings (Huffman, RLE24).
enum : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitfields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitfields = 6
};

// The format beside a reason is a default one, with nothing of what was parsed so far.
ParsedDib refused(QString why)
{
    return { {}, std::move(why) };
}

} // namespace

ParsedDib parseDib(const QByteArray& b, bool inIcon)
{
    if (b.size() < 4)
        return refused(QCoreApplication::translate("picture", "the picture's header is cut short"));
    const std::uint32_t size = qFromLittleEndian<quint32>(b.constData());
    // 12: OS/2 1.x; 16 to 64: OS/2 2.x, whose later fields may be left out (each field ends on an
    // even byte); 40, 52, 56, 108 and 124: Windows, the longer ones with colour masks, colour
    // space and profile.
    const bool windows = size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
    // The Windows lengths 40, 52 and 56 also lie in OS/2's range, so they are taken out here; the
    // meaning of compressions 3 and 4 hangs on it.
    const bool os2 = size == 12 || (size >= 16 && size <= 64 && size % 2 == 0 && !windows);
    if (!windows && !os2)
        return refused(
            QCoreApplication::translate("picture", "a BMP header of %1 bytes, of no kind known").arg(size));
    // From here on, a field that ends within `size` can be read without another check of the
    // length.
    if (b.size() < qsizetype(size))
        return refused(QCoreApplication::translate("picture", "the picture's header is cut short"));

    DibFormat f;
    std::int64_t height = 0;
    std::uint32_t compression = kRgb, colours = 0;
    // The oldest header has 16-bit unsigned sides, so its rows cannot be marked as top-down, and
    // it names neither a compression nor a count of colours.
    if (size == 12) {
        f.width = qFromLittleEndian<quint16>(b.constData() + 4);
        height = qFromLittleEndian<quint16>(b.constData() + 6);
        f.bits = int(qFromLittleEndian<quint16>(b.constData() + 10));
    } else {
        f.width = std::int32_t(qFromLittleEndian<quint32>(b.constData() + 4));
        height = std::int32_t(qFromLittleEndian<quint32>(b.constData() + 8));
        f.bits = int(qFromLittleEndian<quint16>(b.constData() + 14));
        // A short OS/2 header may end before these fields; what it leaves out keeps its default,
        // uncompressed and with a full palette.
        if (size >= 20)
            compression = qFromLittleEndian<quint32>(b.constData() + 16);
        if (size >= 24)
            f.dataBytes = qFromLittleEndian<quint32>(b.constData() + 20);
        if (size >= 36)
            colours = qFromLittleEndian<quint32>(b.constData() + 32);
    }
    // An icon's height counts the colour rows and the rows of its mask together: 64 for a picture
    // of 32.
    if (inIcon)
        height /= 2;
    // The sign gives only the order of the rows: -480 means 480 rows, top one first. The height is
    // negated in 64 bits, where even the lowest 32-bit value has a positive counterpart.
    f.bottomUp = height >= 0;
    f.height = height < 0 ? -height : height;
    if (f.width < 0)
        return refused(
            QCoreApplication::translate("picture", "the picture's width is negative (%1)").arg(f.width));

    // This has to come before the switch, which would take OS/2's 3 for colour masks and its 4 for
    // a JPEG.
    if (os2 && size != 12 && (compression == 3 || compression == 4))
        return refused(compression == 3
                ? QCoreApplication::translate("picture", "a BMP compressed by OS/2's Huffman coding")
                : QCoreApplication::translate("picture", "a BMP compressed by OS/2's 24-bit RLE"));
    // Counts only masks that lie behind the header; those inside it are already part of `size`.
    std::int64_t maskBytes = 0;
    switch (compression) {
    case kRgb:
        break;
    case kRle8:
    case kRle4:
        if (f.bits != (compression == kRle8 ? 8 : 4))
            return refused(QCoreApplication::translate("picture", "an RLE%1 picture of %2 bits a pixel")
                               .arg(compression == kRle8 ? 8 : 4)
                               .arg(f.bits));
        f.coding = compression == kRle8 ? DibCoding::Rle8 : DibCoding::Rle4;
        break;
    case kBitfields:
    case kAlphaBitfields: {
        if (f.bits != 16 && f.bits != 32)
            return refused(
                QCoreApplication::translate("picture", "a BMP of colour masks with %1 bits a pixel")
                    .arg(f.bits));
        const int count = compression == kBitfields ? 3 : 4;
        // The 40-byte header keeps its masks behind it; the longer ones hold them inside, from
        // the same place on.
        constexpr qsizetype at = 40;
        if (size == 40)
            maskBytes = 4 * count;
        // Masks behind a 40-byte header are not covered by the earlier check of the length: three
        // of them need 52 bytes, four need 56.
        if (b.size() < at + 4 * count)
            return refused(
                QCoreApplication::translate("picture", "the picture's colour masks are cut short"));
        for (int i = 0; i < count; ++i)
            f.masks[std::size_t(i)] = qFromLittleEndian<quint32>(b.constData() + at + 4 * i);
        // The alpha mask of a header that holds one, whichever coding named the masks.
        if (count == 3 && size >= 56)
            f.masks[3] = qFromLittleEndian<quint32>(b.constData() + 52);
        break;
    }
    case kJpeg:
    case kPng:
        f.coding = compression == kJpeg ? DibCoding::Jpeg : DibCoding::Png;
        break;
    default:
        return refused(
            QCoreApplication::translate("picture", "a BMP of an unknown compression (%1)").arg(compression));
    }

    // With a JPEG or PNG inside, the stated bits and sides are not judged here, so a bit count of
    // 0 passes, and no palette is built.
    const bool direct = f.coding == DibCoding::Jpeg || f.coding == DibCoding::Png;
    if (!direct) {
        if (f.bits != 1 && f.bits != 2 && f.bits != 4 && f.bits != 8 && f.bits != 16 && f.bits != 24
            && f.bits != 32)
            return refused(QCoreApplication::translate("picture", "a BMP with %1 bits a pixel").arg(f.bits));
        if (f.width == 0 || f.height == 0)
            return refused(QCoreApplication::translate("picture", "the picture has no pixels (%1 × %2)")
                               .arg(f.width)
                               .arg(f.height));
    }
    if (compression == kRgb) {
        // Without masks of its own, a 16-bit pixel has five bits for each colour, red highest, and
        // its top bit is unused.
        if (f.bits == 16)
            f.masks = { 0x7C00, 0x03E0, 0x001F, 0 };
        else if (f.bits == 32)
            // An icon's 32-bit pixels carry alpha; a BMP file's fourth byte is spare.
            f.masks = { 0xFF0000, 0xFF00, 0xFF, inIcon ? 0xFF000000u : 0u };
    }

    // The longest header names its colour space; 'MBED', a profile of its own behind it.
    constexpr std::uint32_t kEmbeddedProfile = 0x4D424544;
    if (size == 124 && qFromLittleEndian<quint32>(b.constData() + 56) == kEmbeddedProfile) {
        f.profileOffset = qFromLittleEndian<quint32>(b.constData() + 112);
        f.profileBytes = qFromLittleEndian<quint32>(b.constData() + 116);
    }

    // OS/2 1.x stores blue, green and red; the later headers add a fourth byte, which is skipped.
    const int entryBytes = size == 12 ? 3 : 4;
    f.headerBytes = size + maskBytes;
    if (f.bits <= 8 && !direct) {
        const std::int64_t needed = std::int64_t(1) << f.bits;
        const std::int64_t stated = colours == 0 ? needed : colours;
        const std::int64_t held = std::max<std::int64_t>((b.size() - f.headerBytes) / entryBytes, 0);
        // The palette gets an entry for every index a pixel can hold, black where the file gives
        // none. With 8 bits and 16 stated colours, 16 entries are read and 240 stay black, so no
        // pixel can point past the end.
        f.palette.assign(std::size_t(needed), qRgb(0, 0, 0));
        for (std::int64_t i = 0; i < std::min({ stated, needed, held }); ++i) {
            const qsizetype at = qsizetype(f.headerBytes + i * entryBytes);
            f.palette[std::size_t(i)]
                = qRgb(std::uint8_t(b[at + 2]), std::uint8_t(b[at + 1]), std::uint8_t(b[at]));
        }
        // The pixels' place follows from the stated count, not from the entries read: 16 colours
        // behind a 40-byte header make 104 bytes.
        f.headerBytes += stated * entryBytes;
    } else {
        // A palette beside direct colours only suggests colours for a display of few.
        f.headerBytes += std::int64_t(colours) * entryBytes;
    }
    return { f, {} };
}

} // namespace thumbrix::picture
