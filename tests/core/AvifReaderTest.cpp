// AVIF files of every depth, chroma and transform come out as libavif decodes them, cropped by
// their clean aperture, then turned and mirrored as their properties say.

#include "picture/AlphaOver.h"
#include "picture/PictureDecoder.h"

#include "AvifEncoder.h"
#include "Fixtures.h"
#include "QtPrinters.h"

#include <QTransform>

#include <gtest/gtest.h>

using namespace thumbrix;
using namespace fixtures;
using Chroma = AvifKind::Chroma;

namespace {

// The same background goes to shown() and to decodePicture(), because see-through pixels are
// blended with it before the two images are compared.
const QRgb kWhite = qRgb(255, 255, 255);


// What the file shows, worked out here: libavif's pixels, the crop, then the rotation
// anticlockwise, then the mirror.
QImage shown(const QByteArray& avif, const AvifKind& kind)
{
    QImage image = decodeAvif(avif);
    if (image.hasAlphaChannel())
        image = picture::alphaOverBackground(image, kWhite);
    // The crop is measured on the stored picture, so it comes before the turn: 30 by 20 cut at (6,
    // 4), then turned once, shows as 20 by 30.
    if (!kind.crop.isEmpty())
        image = image.copy(kind.crop);
    // QTransform turns clockwise for positive angles, hence the minus; three quarters are -270
    // degrees. Both -1 and 0 leave the image alone.
    if (kind.rotation > 0)
        image = image.transformed(QTransform().rotate(-90.0 * kind.rotation));
    // The arguments are horizontal, then vertical: 1 swaps left and right, 0 swaps top and bottom,
    // -1 skips the step.
    if (kind.mirror >= 0)
        image = image.mirrored(kind.mirror == 1, kind.mirror == 0);
    // QImage's == also compares formats, so equal pixels in another format would still fail.
    return image.convertToFormat(QImage::Format_RGB32);
}

AvifKind depth(int bits, Chroma chroma = Chroma::Half)
{
    AvifKind k;
    k.depth = bits;
    k.chroma = chroma;
    return k;
}

AvifKind transformed(int rotation, int mirror, QRect crop = {})
{
    AvifKind k;
    k.chroma = Chroma::Full;
    k.rotation = rotation;
    k.mirror = mirror;
    k.crop = crop;
    return k;
}

} // namespace

TEST(AvifReader, EveryKindAsLibavifShowsIt)
{
    AvifKind grid = depth(8, Chroma::Quarter);
    // Two cells across and one down: the 128 by 64 picture splits into cells of 64 by 64.
    grid.grid = QSize(2, 1);
    AvifKind turnedGrid = grid;
    turnedGrid.rotation = 3;
    const struct {
        const char* name;
        AvifKind kind;
        bool alpha = false;
        QSize size = QSize(48, 34);
    } cases[] = {
        { "8-bit 4:2:0", depth(8, Chroma::Quarter) },
        { "8-bit 4:4:4 with alpha", depth(8, Chroma::Full), true },
        { "10-bit 4:2:2", depth(10) },
        { "12-bit 4:4:4 with alpha", depth(12, Chroma::Full), true },
        { "10-bit grey", depth(10, Chroma::Grey) },
        { "a quarter anticlockwise", transformed(1, -1) },
        { "half a turn, mirrored left to right", transformed(2, 1) },
        { "three quarters, mirrored top to bottom", transformed(3, 0) },
        { "cropped", transformed(-1, -1, QRect(6, 4, 30, 20)) },
        { "cropped, then turned and mirrored", transformed(1, 1, QRect(6, 4, 30, 20)) },
        { "a grid of two cells", grid, false, QSize(128, 64) },
        { "a grid, turned", turnedGrid, false, QSize(128, 64) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray avif = encodeAvif(colourful(c.size, c.alpha), c.kind);
        ASSERT_FALSE(avif.isEmpty());
        const QImage expected = shown(avif, c.kind);
        const picture::LoadedPicture p = picture::decodePicture(avif, kWhite);
        ASSERT_TRUE(p.ok()) << p.error.toStdString();
        // The expected size is the one after crop and turn, so the turned grid must report 64 by
        // 128.
        EXPECT_EQ(p.fullSize, expected.size());
        EXPECT_EQ(p.image, expected);
    }
}

TEST(AvifReader, RefusalsSayWhy)
{
    const QByteArray avif = encodeAvif(colourful(QSize(48, 34), false), depth(8));
    // The replacement has the same length, so box sizes and offsets still hold and only the box's
    // type becomes unknown. It works on a copy, as replace() edits in place.
    const QByteArray noPrimary = QByteArray(avif).replace("pitm", "xitm");
    const struct {
        const char* name;
        QByteArray bytes;
        const char* error;
    } refused[] = {
        { "cut short", avif.left(avif.size() - 30), "the AVIF file is cut short" },
        { "cut in its boxes", avif.left(40), "the AVIF file is cut short" },
        { "without a primary image", noPrimary, "an AVIF file with no primary image" },
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        const QString error = picture::decodePicture(r.bytes, kWhite).error;
        EXPECT_EQ(error, QString::fromUtf8(r.error));
        EXPECT_FALSE(error.contains(u'\n'));
    }
}

namespace {

// The file with each item's properties associated in the opposite order (the rotation and crop
// before the size): the order the format leaves free.
QByteArray propertiesReversed(QByteArray avif)
{
    // The search lands on the type field: the version is 4 bytes on, the three flag bytes follow,
    // and the entry count starts at 8.
    const qsizetype box = avif.indexOf("ipma");
    EXPECT_GT(box, 0);
    const int version = std::uint8_t(avif[box + 4]);
    const bool wideIndices = std::uint8_t(avif[box + 7]) & 1;
    qsizetype at = box + 8;
    // Going through uint8_t keeps bytes of 0x80 and above from being sign-extended into the higher
    // bits when combined.
    const auto byte = [&](qsizetype i) { return std::uint32_t(std::uint8_t(avif[i])); };
    const std::uint32_t entries = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    at += 4;
    for (std::uint32_t e = 0; e < entries; ++e) {
        // Item numbers take 16 bits in version 0 and 32 bits from version 1.
        at += version < 1 ? 2 : 4; // the item
        const int count = std::uint8_t(avif[at++]);
        const int width = wideIndices ? 2 : 1;
        // Taken as a copy, since the loop overwrites the original: three associations 0, 1, 2
        // become 2, 1, 0. Each moves whole, at equal width, so the file's length and offsets stay.
        QByteArray associations = avif.mid(at, count * width);
        for (int i = 0; i < count; ++i)
            avif.replace(at + qsizetype(i) * width, width, associations.mid(qsizetype(count - 1 - i) * width, width));
        at += count * width;
    }
    return avif;
}

} // namespace

TEST(AvifReader, TransformsInAnyOrderOfProperties)
{
    const AvifKind kind = transformed(1, 0, QRect(6, 4, 30, 20));
    const QByteArray avif = encodeAvif(colourful(QSize(48, 34), false), kind);
    const QByteArray reversed = propertiesReversed(avif);
    // Without a real change to the bytes, the comparison below would prove nothing about order.
    ASSERT_NE(reversed, avif);
    const picture::LoadedPicture p = picture::decodePicture(reversed, kWhite);
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    // The expectation comes from the untouched file: crop, turn, then mirror, whatever order the
    // properties are listed in.
    EXPECT_EQ(p.image, shown(avif, kind));
}
