/*
 * Checks that picture bytes in many formats decode to the right pixels and sizes, or are refused
 * with the right message. Pictures are built in memory by the helpers here and by the included
 * fixtures, apart from one CMYK JPEG read from the test data. The bytes go to decodePicture, or
 * through a path to loadPicture, along with a background colour and sometimes a callback that asks
 * for a smaller size. The tests then look at ok(), error, image and fullSize of the result. The
 * BMP variants share one six-colour picture, so a single table of expected pixels serves them all.
 */
#include "picture/PictureDecoder.h"

#include "Fixtures.h"
#include "FormatEncoders.h"
#include "PngEncoder.h"
#include "TiffEncoder.h"
#include "QtPrinters.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace thumbrix;
using namespace fixtures;

namespace {

// A 3 × 2 picture: top row A B C, bottom row D E F; colours exact in 5 bits as well.
const QRgb A = qRgb(255, 0, 0), B = qRgb(0, 255, 0), C = qRgb(0, 0, 255);
const QRgb D = qRgb(255, 255, 255), E = qRgb(0, 0, 0), F = qRgb(255, 255, 0);
// The order is that of the palettes below: index 0 is the top left pixel and index 5 the bottom
// right one. Palette pixel data therefore starts with indices 3, 4, 5, since the bottom row is
// stored first.
const std::vector<QRgb> kSix { A, B, C, D, E, F };

// Pixels are written blue, green, red, as BMP stores them. The flag only swaps the order of the
// two rows; it must agree with the sign of the height in the header, or the picture comes out
// upside down.
QByteArray rows24(bool topDown)
{
    QByteArray b;
    const std::vector<std::vector<QRgb>> rows = topDown
        ? std::vector<std::vector<QRgb>> { { A, B, C }, { D, E, F } }
        : std::vector<std::vector<QRgb>> { { D, E, F }, { A, B, C } };
    for (const auto& row : rows) {
        for (QRgb c : row)
            b.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        b.append(QByteArray(3, '\0')); // 9 bytes padded to 12
    }
    return b;
}

// Bottom row first. Three pixels of four bytes make 12, already a multiple of four, so no padding
// follows. The fourth byte is zero in each pixel while the tests expect opaque colours, so a
// reader that took it for alpha would fail.
QByteArray rows32()
{
    QByteArray b;
    for (QRgb c : { D, E, F, A, B, C })
        b.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    return b;
}

// Packs each pixel into 16 bits, bottom row first, dropping the low bits of each channel. Yellow
// (255, 255, 0) becomes 31 << 11 | 63 << 5 = 0xFFE0 as 565, and 31 << 10 | 31 << 5 = 0x7FE0 as
// 555.
QByteArray rows16(bool is565)
{
    QByteArray b;
    for (const auto& row : { std::vector<QRgb> { D, E, F }, std::vector<QRgb> { A, B, C } }) {
        for (QRgb c : row) {
            const std::uint16_t v = is565
                ? std::uint16_t(((qRed(c) >> 3) << 11) | ((qGreen(c) >> 2) << 5) | (qBlue(c) >> 3))
                : std::uint16_t(((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3));
            put16(b, v);
        }
        b.append(QByteArray(2, '\0')); // 6 bytes padded to 8
    }
    return b;
}

// The order red, green, blue is the one in which BMP expects its bit field masks, whichever bits
// each of them covers.
QByteArray masks(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    QByteArray m;
    put32(m, r);
    put32(m, g);
    put32(m, b);
    return m;
}

// Builds the shared picture in the storage form named. A name that matches no branch gives an
// empty array, which the decoder refuses, so a misspelt name shows up in BmpVariants as a failed
// decode. Names must match the callers' strings exactly.
QByteArray bmpVariant(const char* which)
{
    const std::string w = which;
    if (w == "24-bit bottom-up")
        return bmpFile(infoHeader(40, 3, 2, 24, 0), rows24(false));
    // The negative height is what marks the rows as stored from the top down.
    if (w == "24-bit top-down")
        return bmpFile(infoHeader(40, 3, -2, 24, 0), rows24(true));
    if (w == "24-bit V4 header")
        return bmpFile(infoHeader(108, 3, 2, 24, 0), rows24(false));
    if (w == "32-bit")
        return bmpFile(infoHeader(40, 3, 2, 32, 0), rows32());
    if (w == "16-bit 555")
        return bmpFile(infoHeader(40, 3, 2, 16, 0), rows16(false));
    // With a 40-byte header the masks are not part of it: they stand between the header and the
    // pixels.
    if (w == "16-bit bit fields 565")
        return bmpFile(infoHeader(40, 3, 2, 16, 3) + masks(0xF800, 0x07E0, 0x001F), rows16(true));
    // A V5 header has room for the masks inside itself, at offset 40, so they overwrite 12 bytes
    // there and the header stays 124 long. The red mask 0x000000FF names the lowest byte, which
    // comes first in the file, hence pixels written red, green, blue. A reader that ignores the
    // masks would swap red and blue.
    if (w == "32-bit V5 bit fields, red and blue swapped") {
        QByteArray header = infoHeader(124, 3, 2, 32, 3);
        QByteArray m = masks(0x000000FF, 0x0000FF00, 0x00FF0000);
        header.replace(40, 12, m);
        QByteArray pixels;
        for (QRgb c : { D, E, F, A, B, C })
            pixels.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c))).append('\0');
        return bmpFile(header, pixels);
    }
    // One index a byte, so a row of three takes one byte of padding. The length is passed to
    // QByteArray explicitly because the data holds zero bytes, at which a plain C string would
    // end.
    if (w == "8-bit palette")
        return bmpFile(
            infoHeader(40, 3, 2, 8, 0, 6) + palette(kSix), QByteArray("\x03\x04\x05\0\0\x01\x02\0", 8));
    // Two indices share a byte, the left pixel in the high half. Three pixels need two bytes, and
    // the row is padded to four.
    if (w == "4-bit palette")
        return bmpFile(
            infoHeader(40, 3, 2, 4, 0, 6) + palette(kSix), QByteArray("\x34\x50\0\0\x01\x20\0\0", 8));
    // Run-length rows are not padded to four bytes: an end-of-line code closes each row and an
    // end-of-bitmap code closes the picture.
    if (w == "RLE8")
        return bmpFile(infoHeader(40, 3, 2, 8, 1, 6) + palette(kSix),
            QByteArray("\x01\x03\x01\x04\x01\x05\0\0\x01\0\x01\x01\x01\x02\0\0\0\x01", 18));
    // A run in RLE4 alternates between the two halves of its byte, so one run of two can hold two
    // different neighbouring pixels.
    if (w == "RLE4")
        return bmpFile(infoHeader(40, 3, 2, 4, 2, 6) + palette(kSix),
            QByteArray("\x02\x34\x01\x50\0\0\x02\x01\x01\x20\0\0\0\x01", 14));
    // The core header is 12 bytes: its own size, then width, height, planes and depth in 16 bits
    // each. It has no compression field.
    if (w == "OS/2 core header") {
        QByteArray core;
        put32(core, 12);
        put16(core, 3);
        put16(core, 2);
        put16(core, 1);
        put16(core, 24);
        return bmpFile(core, rows24(false));
    }
    return {};
}

// Compares channel by channel and ignores alpha. It is meant for JPEG, whose lossy coding shifts
// colours slightly; the lossless formats are compared exactly.
bool near(QRgb a, QRgb b, int tolerance = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST(PictureDecoder, BmpVariants)
{
    const char* variants[] = {
        "24-bit bottom-up",
        "24-bit top-down",
        "24-bit V4 header",
        "32-bit",
        "16-bit 555",
        "16-bit bit fields 565",
        "32-bit V5 bit fields, red and blue swapped",
        "8-bit palette",
        "4-bit palette",
        "RLE8",
        "RLE4",
        "OS/2 core header",
    };
    for (const char* v : variants) {
        SCOPED_TRACE(v);
        const picture::LoadedPicture p = picture::decodePicture(bmpVariant(v), qRgb(255, 255, 255));
        ASSERT_TRUE(p.ok()) << p.error.toStdString();
        // This must be an ASSERT: the loop below reads pixels by position, and a smaller image
        // would be read outside its bounds. A failure here ends the whole test, so later variants
        // are not tried.
        ASSERT_EQ(p.image.size(), QSize(3, 2));
        EXPECT_EQ(p.fullSize, QSize(3, 2));
        // 5- and 6-bit channels are widened by scaling: 31 gives 255, not the 248 of a shift.
        const QRgb expected[2][3] = { { A, B, C }, { D, E, F } };
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(p.image.pixel(x, y), expected[y][x])
                    << "at " << x << "," << y << ": " << std::hex << p.image.pixel(x, y);
    }
}

// Palette entry 0 is black and 1 is white, and the high bit is the left pixel. The bottom row is
// stored first: 0xA0 begins with bits 101, white black white, and 0x40 with 010, the top row.
TEST(PictureDecoder, OneBitPalette)
{
    // Top row black white black, bottom row white black white.
    const QByteArray file
        = bmpFile(infoHeader(40, 3, 2, 1, 0, 2) + palette({ E, D }), QByteArray("\xA0\0\0\0\x40\0\0\0", 8));
    const picture::LoadedPicture p = picture::decodePicture(file, qRgb(255, 255, 255));
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.image.pixel(0, 0), E);
    EXPECT_EQ(p.image.pixel(1, 0), D);
    EXPECT_EQ(p.image.pixel(0, 1), D);
    EXPECT_EQ(p.image.pixel(1, 1), E);
}

TEST(PictureDecoder, IconTakesTheLargestThenTheDeepestImage)
{
    // The larger image is placed second and is a PNG, so neither taking the first entry nor
    // reading only DIB entries would pass.
    QImage png(32, 32, QImage::Format_ARGB32);
    png.fill(qRgba(0, 0, 255, 255));
    png.setPixel(0, 0, qRgba(0, 0, 0, 0)); // transparent: shows the background
    const QByteArray largest
        = iconFile({ { 16, 16, 32, iconDib32(16, 16, qRgba(255, 0, 0, 255)) }, { 32, 32, 32, pngOf(png) } });
    picture::LoadedPicture p = picture::decodePicture(largest, qRgb(255, 255, 255));
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    EXPECT_EQ(p.image.size(), QSize(32, 32));
    EXPECT_EQ(p.image.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(p.image.pixel(0, 0), qRgb(255, 255, 255));

    // Two entries tie at 16 × 16, and the 32-bit red one must win over the 24-bit green one. The
    // blue 8 × 8 entry is also 32 bits deep, so it would be picked if depth were compared before
    // size.
    const QByteArray deepest = iconFile({ { 16, 16, 24, iconDib24(16, 16, qRgb(0, 255, 0)) },
        { 16, 16, 32, iconDib32(16, 16, qRgba(255, 0, 0, 255)) },
        { 8, 8, 32, iconDib32(8, 8, qRgba(0, 0, 255, 255)) } });
    p = picture::decodePicture(deepest, qRgb(255, 255, 255));
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    EXPECT_EQ(p.image.size(), QSize(16, 16));
    EXPECT_EQ(p.image.pixel(3, 3), qRgb(255, 0, 0));
}

// The size in an icon's directory is only a claim, a byte for each side with 0 standing for 256.
// The PNG's own header decides, both for the size of the result and for the limit: the 17000-pixel
// PNG is refused although its entry says 16 × 16.
TEST(PictureDecoder, IconPngEntryIsReadAtItsOwnSize)
{
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(qRgba(0, 0, 255, 255));
    QImage wide(17000, 1, QImage::Format_RGB32);
    wide.fill(Qt::white);
    const struct {
        const char* name;
        QByteArray file;
        QSize size; // invalid: refused
    } cases[] = {
        { "directory says 16 × 32", iconFile({ { 16, 32, 32, pngOf(blue) } }), { 16, 16 } },
        { "directory says 256 × 256", iconFile({ { 0, 0, 32, pngOf(blue) } }), { 16, 16 } },
        { "beside a smaller DIB",
            iconFile({ { 8, 8, 32, iconDib32(8, 8, qRgba(255, 0, 0, 255)) }, { 16, 32, 32, pngOf(blue) } }),
            { 16, 16 } },
        { "a side beyond the limit", iconFile({ { 16, 16, 32, pngOf(wide) } }), {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const picture::LoadedPicture p = picture::decodePicture(c.file, qRgb(255, 255, 255));
        // A default QSize is -1 × -1 and so invalid. Only the oversized case uses it, which is why
        // its message can be spelled out here; another refused case would need a text of its own.
        if (!c.size.isValid()) {
            EXPECT_TRUE(p.error.contains("17000 × 1 pixels")) << p.error.toStdString();
            continue;
        }
        ASSERT_TRUE(p.ok()) << p.error.toStdString();
        EXPECT_EQ(p.image.size(), c.size);
        EXPECT_EQ(p.fullSize, c.size);
        EXPECT_EQ(p.image.pixel(3, 3), qRgb(0, 0, 255));
    }
}

// The high quality keeps flat colours within the tolerance of near(). A failed write is recorded
// with EXPECT, since ASSERT cannot be used in a function that returns a value, so the caller goes
// on with whatever was written.
QByteArray jpegOf(const QImage& image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// The split is at w / 2 in whole numbers, so an image one pixel wide is entirely the right colour.
QImage halves(int w, int h, QRgb left, QRgb right)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? left : right);
    return image;
}

TEST(PictureDecoder, JpegKinds)
{
    // The points checked below, x = 2 and x = 29, lie far from the colour edge at x = 16, where
    // compression mixes the two sides.
    const QImage colours = halves(32, 16, qRgb(250, 0, 0), qRgb(0, 0, 250));
    for (const bool progressive : { false, true }) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const picture::LoadedPicture p = picture::decodePicture(jpegOf(colours, progressive), qRgb(255, 255, 255));
        ASSERT_TRUE(p.ok());
        EXPECT_TRUE(near(p.image.pixel(2, 8), qRgb(250, 0, 0)));
        EXPECT_TRUE(near(p.image.pixel(29, 8), qRgb(0, 0, 250)));
    }

    QImage grey(16, 16, QImage::Format_Grayscale8);
    grey.fill(100);
    picture::LoadedPicture p = picture::decodePicture(jpegOf(grey), qRgb(255, 255, 255));
    ASSERT_TRUE(p.ok());
    EXPECT_TRUE(near(p.image.pixel(5, 5), qRgb(100, 100, 100), 3));

    // THUMBRIX_TEST_DATA must be a string literal, because it is joined to the file name at
    // compile time. The tolerance is much wider here, as the CMYK inks have to be converted to
    // RGB.
    p = picture::loadPicture(QStringLiteral(THUMBRIX_TEST_DATA "/cmyk-red.jpg"), qRgb(255, 255, 255));
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    EXPECT_TRUE(near(p.image.pixel(4, 4), qRgb(255, 0, 0), 40)) << std::hex << p.image.pixel(4, 4);
}

// The turn swaps width and height and carries the left half to the top, so red is expected near y
// = 2 and blue near y = 29.
TEST(PictureDecoder, JpegIsTurnedUprightByItsOrientation)
{
    // Stored 32 × 16, left red and right blue; orientation 6 turns it a quarter clockwise.
    const QByteArray file = withOrientation(jpegOf(halves(32, 16, qRgb(250, 0, 0), qRgb(0, 0, 250))), 6);
    picture::LoadedPicture p = picture::decodePicture(file, qRgb(255, 255, 255));
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.image.size(), QSize(16, 32));
    EXPECT_EQ(p.fullSize, QSize(16, 32));
    EXPECT_TRUE(near(p.image.pixel(8, 2), qRgb(250, 0, 0)));
    EXPECT_TRUE(near(p.image.pixel(8, 29), qRgb(0, 0, 250)));

    // At a reduced scale the full size stays upright too.
    const QByteArray large = withOrientation(jpegOf(halves(320, 160, qRgb(250, 0, 0), qRgb(0, 0, 250))), 6);
    // The size asked for is that of the upright picture. The stored 320 × 160 pixels reduced to an
    // eighth are 40 × 20, which turned give exactly 20 × 40.
    p = picture::decodePicture(large, qRgb(255, 255, 255), [](QSize) { return QSize(20, 40); });
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.fullSize, QSize(160, 320));
    EXPECT_EQ(p.image.size(), QSize(20, 40));
    EXPECT_TRUE(near(p.image.pixel(10, 3), qRgb(250, 0, 0), 20));
}

// The expected scales are 1/8, 1/4, 1/2 and full size, and the smallest that covers both sides
// asked for is taken. Width 101 just misses the 100 of 1/8 and gets 200 × 150; width 401 just
// misses 400 and gets the full picture, although only 10 rows were wanted.
TEST(PictureDecoder, ReducedScaleKeepsAtLeastWhatWasAsked)
{
    const QByteArray file = jpegOf(halves(800, 600, qRgb(250, 0, 0), qRgb(0, 0, 250)));
    const struct {
        QSize asked;
        QSize decoded;
    } cases[] = {
        { { 100, 75 }, { 100, 75 } },
        { { 101, 75 }, { 200, 150 } },
        { { 300, 200 }, { 400, 300 } },
        { { 401, 10 }, { 800, 600 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked.width());
        // The decoder hands over the full size and gets back the size wanted. The check inside
        // runs only if the callback is called, so fullSize is checked again on the result.
        const picture::LoadedPicture p = picture::decodePicture(file, qRgb(255, 255, 255), [&](QSize full) {
            EXPECT_EQ(full, QSize(800, 600));
            return c.asked;
        });
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(p.fullSize, QSize(800, 600));
        EXPECT_EQ(p.image.size(), c.decoded);
    }
}

// An icon with one PNG entry whose header claims 30000 × 30000 pixels (and holds none).
QByteArray hugePngIcon()
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr("IHDR");
    // PNG stores its numbers with the high byte first, unlike BMP, so they are written by hand:
    // 30000 is 0x7530 and becomes 00 00 75 30.
    for (const std::uint32_t v : { 30000u, 30000u })
        for (int s = 24; s >= 0; s -= 8)
            ihdr.append(char((v >> s) & 0xFF));
    // These are the remaining header fields: 8 bits a channel, colour type 6 (RGB with alpha),
    // then compression, filter and interlace, all zero.
    ihdr.append("\x08\x06\0\0\0", 5);
    // The chunk length 13 counts the two sizes and the five bytes after them, but not the name
    // IHDR. The checksum is four zeros rather than a computed one, and the test still expects the
    // claimed size to be named.
    png += QByteArray("\0\0\0\x0d", 4) + ihdr + QByteArray(4, '\0');
    return iconFile({ { 0, 0, 32, png } });
}

// The file with its frame header changed: another coding process (0xC3 is lossless), another
// precision of its samples.
QByteArray withFrame(QByteArray jpeg, char process, char precision)
{
    // The JPEG must be a baseline one, as jpegOf writes by default: a progressive file has another
    // frame marker, and the search would return -1. Behind the two marker bytes come two bytes of
    // length, which puts the precision at offset 4.
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    jpeg[frame + 1] = process;
    jpeg[frame + 4] = precision;
    return jpeg;
}

TEST(PictureDecoder, RefusesWhatItCannotRead)
{
    QTemporaryDir dir;
    // Each reason is a part of the message, so rewording an error or reordering its list of
    // formats breaks a case here. The 20000 × 20000 BMP also has far too little data, yet the size
    // must be the reason given.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        { "empty", "", "empty" },
        { "not a picture", "hello, world", "not a readable picture (the formats read are BMP, JPEG, icons, PNG" },
        { "a single byte", "R", "the file is too short to be a picture" },
        { "header claims a huge size", bmpFile(infoHeader(40, 20000, 20000, 24, 0), QByteArray(64, '\0')),
            "at most 16384 pixels a side" },
        { "jpeg cut after its header", jpegOf(halves(64, 64, A, B)).left(200), "the JPEG file is cut short" },
        { "12-bit jpeg", withFrame(jpegOf(halves(64, 64, A, B)), char(0xC1), 12), "precision 12" },
        { "lossless jpeg", withFrame(jpegOf(halves(64, 64, A, B)), char(0xC3), 8), "process: SOF type 0xc3" },
        { "icon whose PNG claims 30000 × 30000 pixels", hugePngIcon(),
            "30000 × 30000 pixels; a picture may" },
        { "jpeg cut inside its picture", jpegOf(halves(64, 64, A, B)).chopped(40), "cut short" },
        { "uncompressed bmp shorter than its header says", bmpVariant("24-bit bottom-up").chopped(5),
            "shorter than its header" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const picture::LoadedPicture p = picture::decodePicture(c.bytes, qRgb(255, 255, 255));
        EXPECT_FALSE(p.ok());
        // The reasons contain the × sign, which is not ASCII, so they are converted as UTF-8.
        EXPECT_TRUE(p.error.contains(QString::fromUtf8(c.reason))) << p.error.toStdString();
    }
    EXPECT_TRUE(picture::loadPicture(dir.filePath("gone.jpg"), 0).error.contains("does not exist"));
    // Bytes behind the end marker, as some cameras write, are no harm.
    EXPECT_TRUE(picture::decodePicture(jpegOf(halves(64, 64, A, B)) + QByteArray(100, 'z'), 0).ok());
    EXPECT_TRUE(picture::loadPicture(dir.path(), 0).error.contains("folder"));
}

// A small file is read whole and decoded from memory; what comes of it is what its readers make
// of the file itself, read as they ask, pixels and refusals alike.
TEST(PictureDecoder, ASmallFileReadWholeGivesWhatTheFileGives)
{
    QTemporaryDir dir;
    // Alpha alternates between 255 and 90 from pixel to pixel. In formats that keep alpha, half of
    // the pixels therefore depend on the background colour, and a difference in blending between
    // the two ways of reading would show.
    QImage noise(70, 50, QImage::Format_ARGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgba((x * 37) % 256, (y * 59) % 256, (x * y) % 256, (x + y) % 2 ? 255 : 90));
    const auto written = [&](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(noise.save(&buffer, format));
        return bytes;
    };
    // The fixed seed gives the same random sequence in each run, so a failure can be repeated.
    std::mt19937 rng(5);
    TiffKind tiledWithAlpha;
    tiledWithAlpha.extra = EXTRASAMPLE_UNASSALPHA;
    tiledWithAlpha.tiled = true;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "bmp", bmpVariant("24-bit bottom-up") },
        { "bmp, 32 bits with alpha", written("BMP") },
        { "icon", iconFile({ { 16, 16, 32, iconDib32(16, 16, qRgba(255, 0, 0, 128)) } }) },
        { "jpeg", jpegOf(noise.convertToFormat(QImage::Format_RGB32)) },
        { "png", written("PNG") },
        { "tiff, tiled, with alpha", encodeTiff(40, 30, tiledWithAlpha, rng) },
        { "gif", gifFile(QSize(3, 2), kSix, { { QRect(0, 0, 3, 2), { 0, 1, 2, 3, 4, 5 }, 2, false, {} } }) },
        { "webp", webpFile(noise) },
        { "jpeg cut inside its picture", jpegOf(halves(64, 64, A, B)).chopped(40) },
        { "png cut short", written("PNG").chopped(30) },
        { "bmp shorter than its header says", bmpVariant("24-bit bottom-up").chopped(5) },
        { "not a picture", "hello, world" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name has no extension, so the format can be told only from the content. Each case
        // overwrites the same file.
        const QString path = dir.filePath(QStringLiteral("picture"));
        ASSERT_TRUE(writeFile(path, c.bytes));
        // Each file is read once without a reduction and once asking for 8 × 8.
        for (const picture::ReducedSize& reduced :
            { picture::ReducedSize(), picture::ReducedSize([](QSize) { return QSize(8, 8); }) }) {
            // The file is opened anew for each pass, so that reading starts at its beginning.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const picture::LoadedPicture fromFile = picture::decodePicture(file, qRgb(250, 240, 230), reduced);
            const picture::LoadedPicture whole = picture::loadPicture(path, qRgb(250, 240, 230), reduced);
            // Damaged files go through the same comparison: whatever comes of them, error text
            // included, must agree. The test shows only that both ways give the same result, not
            // that the result is right.
            EXPECT_EQ(whole.error, fromFile.error);
            EXPECT_EQ(whole.fullSize, fromFile.fullSize);
            EXPECT_EQ(whole.image, fromFile.image);
        }
    }
}

TEST(PictureDecoder, EachSideIsHeldToTheLimitBeforeAnyPixelIsRead)
{
    // A core header whose 16-bit width has all its bits set. Read as a signed number it would be
    // -1, so the expected text 65535 × 1 also shows that the field is taken as unsigned.
    QByteArray os2Wide;
    put32(os2Wide, 12);
    put16(os2Wide, 65535);
    put16(os2Wide, 1);
    put16(os2Wide, 1);
    put16(os2Wide, 1);
    // Two BMPs sit on either side of the limit, with complete pixel data so that only the size can
    // decide. At one bit a pixel, 16384 pixels fill 2048 bytes; one pixel more starts another
    // four-byte group, hence 2052. The top-down file stores height -1, but the message must say 1.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* size; // empty: accepted
    } cases[] = {
        // Few pixels in all, but far too long a side; the headers hold no pixel data at all.
        { "bmp 1 × 17,000,000", bmpFile(infoHeader(40, 1, 17'000'000, 24, 0), {}), "1 × 17000000" },
        { "bmp 17,000,000 × 1 top-down", bmpFile(infoHeader(40, 17'000'000, -1, 8, 0), {}), "17000000 × 1" },
        { "os/2 bmp 65535 × 1", bmpFile(os2Wide, {}), "65535 × 1" },
        { "jpeg 17000 × 1", jpegOf(halves(17000, 1, A, B)), "17000 × 1" },
        { "bmp 16385 × 1",
            bmpFile(infoHeader(40, 16385, 1, 1, 0, 2) + palette({ E, D }), QByteArray(2052, '\0')),
            "16385 × 1" },
        { "bmp 16384 × 1",
            bmpFile(infoHeader(40, 16384, 1, 1, 0, 2) + palette({ E, D }), QByteArray(2048, '\0')), "" },
        { "jpeg 1 × 16384", jpegOf(halves(1, 16384, A, B)), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const picture::LoadedPicture p = picture::decodePicture(c.bytes, qRgb(255, 255, 255));
        if (*c.size == '\0') {
            EXPECT_TRUE(p.ok()) << p.error.toStdString();
            continue;
        }
        EXPECT_FALSE(p.ok());
        EXPECT_TRUE(p.error.contains(QString::fromUtf8(c.size))) << p.error.toStdString();
        EXPECT_TRUE(p.error.contains("at most 16384 pixels a side")) << p.error.toStdString();
    }
}

TEST(PictureDecoder, SixteenThousandSquareLoads)
{
    // The largest picture allowed: a 1-bit BMP keeps the file small.
    const int side = 16384;
    // A row is 16384 / 8 = 2048 bytes, a multiple of four, so it needs no padding. The pixel data
    // comes to 2048 × 16384 bytes, or 32 MiB, while the decoded image has about 268 million
    // pixels, so this test needs far more memory than the others.
    const QByteArray file
        = bmpFile(infoHeader(40, side, side, 1, 0, 2) + palette({ E, D }), QByteArray(side / 8 * side, '\0'));
    const picture::LoadedPicture p = picture::decodePicture(file, qRgb(255, 255, 255));
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    EXPECT_EQ(p.image.size(), QSize(side, side));
}

} // namespace
