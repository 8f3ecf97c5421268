/*
 * Builds icon files in memory, decodes them over a white background and compares pixels, sizes or
 * error texts. The fixtures' images are 5 × 3, and a transparent pixel shows up as white. One test
 * covers each bit depth with its mask or alpha, one the choice among entries whose directory data
 * is misleading, and one the files that must be refused with a particular reason.
 */
#include "picture/PictureDecoder.h"

#include "DibFixtures.h"
#include "PngEncoder.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <random>

using namespace thumbrix;
using namespace fixtures;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);

bool lastColumn(int x, int)
{
    return x == kDibWidth - 1;
}

int opaque(int, int)
{
    return 255;
}

int clear(int, int)
{
    return 0;
}

// Clears column 0 while the default mask clears column 4, so the white column tells whether the
// alpha or the mask was used.
int firstColumnClear(int x, int)
{
    return x == 0 ? 0 : 255;
}

// The parts follow the order of a bitmap in an icon: header, colour rows, mask. The header states
// twice the height, 6 for 3 visible rows, because it counts the mask's rows too.
QByteArray iconImage(
    const DibKind& k, int (*alphaAt)(int, int) = opaque, bool (*masked)(int, int) = lastColumn)
{
    return dibHeader(k, 2 * kDibHeight) + dibPixels(k, alphaAt) + iconMask(masked);
}

TEST(IcoReader, EveryDepthWithItsMask)
{
    const std::array<std::uint32_t, 4> argb { 0xFF0000, 0xFF00, 0xFF, 0xFF000000 };
    const struct {
        DibKind kind;
        int (*alphaAt)(int, int);
        int clearColumn; // shows white: by the mask, or by the alpha where the image has some
    } cases[] = {
        { { "1-bit", 40, 1, 0 }, opaque, 4 },
        { { "4-bit", 40, 4, 0 }, opaque, 4 },
        { { "8-bit", 40, 8, 0 }, opaque, 4 },
        { { "16-bit", 40, 16, 0 }, opaque, 4 },
        { { "24-bit", 40, 24, 0 }, opaque, 4 },
        { { "24-bit, V5 header", 124, 24, 0 }, opaque, 4 },
        { { "32-bit whose alpha is all 0", 40, 32, 0, argb }, clear, 4 },
        { { "32-bit with alpha: the mask does not count", 40, 32, 0, argb }, firstColumnClear, 0 },
        { { "32-bit with alpha, V5 header", 124, 32, 0, argb }, firstColumnClear, 0 },
        { { "32-bit fields with alpha, V4 header", 108, 32, 3, argb }, firstColumnClear, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.name);
        // The directory's size and depth are wrong on purpose: only the image's own header counts.
        const picture::LoadedPicture p
            = picture::decodePicture(iconFile({ { 16, 16, 0, iconImage(c.kind, c.alphaAt) } }), kWhite);
        ASSERT_TRUE(p.ok()) << p.error.toStdString();
        ASSERT_EQ(p.image.size(), QSize(kDibWidth, kDibHeight));
        // Exactly one column may be white. In the rows with real alpha that is column 0, and
        // column 4 must keep its colour although the mask marks it.
        for (int y = 0; y < kDibHeight; ++y)
            for (int x = 0; x < kDibWidth; ++x)
                EXPECT_EQ(p.image.pixel(x, y), x == c.clearColumn ? kWhite : expectedColour(c.kind, x, y))
                    << "at " << x << ", " << y;
    }
}

TEST(IcoReader, EntriesAreJudgedByTheirOwnHeaders)
{
    const DibKind bits24 { "24-bit", 40, 24, 0 };
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(qRgba(0, 0, 255, 255));
    const QByteArray png = pngOf(blue);
    QByteArray shortPng = iconFile({ { 16, 16, 32, png } });
    // The length is at byte 8 of the entry, after the 6-byte file header, low byte first. Lowering
    // that byte alone is right only if nothing has to be borrowed: a low byte of 3 would wrap to
    // 251 and lengthen the entry by 248.
    shortPng[6 + 8] = char(shortPng[6 + 8] - 8); // the stated length, whose low byte is above 8 here
    ASSERT_GT(png.size() % 256, 8);
    // A directory side of 0 stands for 256, which is how the 5 × 3 image gets to be called the
    // largest.
    const struct {
        const char* name;
        QByteArray file;
        QSize size;
        QRgb at00;
    } cases[] = {
        { "the directory says 16 × 32 and 77 bits", iconFile({ { 16, 32, 77, iconImage(bits24) } }), { 5, 3 },
            kColours[0] },
        // The directory calls the small image the largest; the 8 × 8 one is.
        { "the directory's largest is not",
            iconFile(
                { { 0, 0, 32, iconImage(bits24) }, { 1, 1, 1, iconDib32(8, 8, qRgba(0, 255, 0, 255)) } }),
            { 8, 8 }, qRgb(0, 255, 0) },
        // Of two the same size, the deeper, whatever depths the directory gives them.
        { "the deeper of two",
            iconFile(
                { { 5, 3, 32, iconImage(bits24) }, { 5, 3, 1, iconDib32(5, 3, qRgba(0, 0, 255, 255)) } }),
            { 5, 3 }, qRgb(0, 0, 255) },
        { "a PNG entry whose stated length stops 8 bytes short", shortPng, { 16, 16 }, qRgb(0, 0, 255) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const picture::LoadedPicture p = picture::decodePicture(c.file, kWhite);
        ASSERT_TRUE(p.ok()) << p.error.toStdString();
        EXPECT_EQ(p.image.size(), c.size);
        EXPECT_EQ(p.image.pixel(0, 0), c.at00);
    }
}

namespace {

QByteArray pngCutShort()
{
    std::mt19937 rng(3);
    const QByteArray png = encodePng(5, 3, {}, rng);
    // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the last 8 bytes of the
    // chunk before it.
    return png.left(png.size() - 20);
}

} // namespace

TEST(IcoReader, RefusalsNameTheirCause)
{
    const DibKind bits24 { "24-bit", 40, 24, 0 };
    // 100 bytes: a header of 40, three colour rows of 16 (15 padded to a multiple of 4) and three
    // mask rows of 4. Hence left(60) ends inside the second colour row, chopped(4) drops one mask
    // row, and byte 14 is the low byte of the bit count.
    const QByteArray image = iconImage(bits24);
    QByteArray beyond = iconFile({ { 5, 3, 24, image } });
    beyond[6 + 12] = char(0x7F); // the image's offset far beyond the file
    const struct {
        const char* name;
        QByteArray file;
        const char* reason;
    } cases[] = {
        { "no entries", iconFile({}), "an icon with no entries" },
        { "an image beyond the end of the file", beyond, "beyond the end of the file" },
        { "an image cut short", iconFile({ { 5, 3, 24, image.left(60) } }), "the icon's image is cut short" },
        { "half a mask", iconFile({ { 5, 3, 24, image.chopped(4) } }), "the icon's mask is cut short" },
        { "a bitmap of 3 bits",
            iconFile({ { 5, 3, 24, image.left(14) + QByteArray("\3", 1) + image.mid(15) } }),
            "3 bits a pixel" },
        { "junk where the image should be", iconFile({ { 5, 3, 24, QByteArray("\xff\xd8\xff\xe0 not a bitmap") } }),
            "the icon's image is neither a bitmap nor a PNG picture" },
        { "a PNG image cut short", iconFile({ { 5, 3, 32, pngCutShort() } }),
            "the icon's PNG image cannot be read: the PNG file is cut short" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const picture::LoadedPicture p = picture::decodePicture(c.file, kWhite);
        EXPECT_FALSE(p.ok());
        EXPECT_TRUE(p.error.contains(QString::fromUtf8(c.reason))) << p.error.toStdString();
    }
    // With no mask at all the image is taken as opaque.
    const picture::LoadedPicture p
        = picture::decodePicture(iconFile({ { 5, 3, 24, image.chopped(12) } }), kWhite);
    // The 12 bytes removed are the whole mask, which is accepted, while a partial one is refused
    // above. Column 4, which the mask would have made white, keeps its colour.
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    EXPECT_EQ(p.image.pixel(4, 0), expectedColour(bits24, 4, 0));
}

} // namespace
