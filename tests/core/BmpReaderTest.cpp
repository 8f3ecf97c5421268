/*
 * Checks how BMP files are read, using files built in memory from DibKind descriptions or from raw
 * header and row bytes. Several tests read the same bytes twice, whole through decodePicture and
 * row by row through openPictureRows, and want the same pixels from both. Transparent pixels are
 * laid over kWhite either way, so the two results can be compared directly. Other tests go further
 * down the path: a very wide file through convertFile, a reduction made while decoding, and the
 * row filter against the whole-picture filter.
 */
#include "convert/ConvertPicture.h"
#include "convert/ResampleSettings.h"
#include "picture/AlphaOver.h"
#include "picture/PictureDecoder.h"
#include "picture/PictureRows.h"
#include "resample/DrawResized.h"

#include "DibFixtures.h"
#include "JpegEncoder.h"
#include "QtPrinters.h"
#include "TestSettings.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace thumbrix;
using namespace fixtures;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);

// The rows the averaging method would read, laid over white and set upright by their order.
QImage readByRows(const QByteArray& file)
{
    // The data is set before opening because QBuffer takes no new data while it is open. The
    // reader then gets the device by move and owns it.
    auto device = std::make_unique<QBuffer>();
    device->setData(file);
    device->open(QIODevice::ReadOnly);
    picture::PictureRows opened = picture::openPictureRows(std::move(device));
    // An empty image differs from every decoded picture it is compared with, so a file that cannot
    // be opened by rows fails the caller's comparison.
    if (!opened.rows)
        return {};
    // Size and row order are asked of this wrapper from here on, since opened.rows has been moved
    // from.
    const std::unique_ptr<picture::RowSource> rows = picture::opaqueRows(std::move(opened.rows), kWhite);
    const QSize size = rows->storedSize();
    QImage image(size, QImage::Format_RGB32);
    for (int i = 0; i < size.height(); ++i)
        if (!rows->readRow(image.scanLine(rows->bottomUp() ? size.height() - 1 - i : i)))
            return {};
    return image;
}

// Builds the upright picture from a colour function, without regard to k.topDown: both
// orientations of a kind must decode to the same image. The function is a parameter so that the
// alpha test can pass overWhite.
QImage expectedPicture(const DibKind& k, QRgb (*colourAt)(const DibKind&, int, int) = expectedColour)
{
    // QImage's comparison looks at the format too, so this has to be the format the decoder
    // returns.
    QImage image(kDibWidth, kDibHeight, QImage::Format_RGB32);
    for (int y = 0; y < kDibHeight; ++y)
        for (int x = 0; x < kDibWidth; ++x)
            image.setPixel(x, y, colourAt(k, x, y));
    return image;
}

TEST(BmpReader, EveryKindInBothOrientations)
{
    // Each entry gives the name, header size, bits a pixel and compression (1 for RLE8, 2 for
    // RLE4, 3 for masks), then where needed the red, green, blue and alpha masks and the number of
    // palette colours.
    const DibKind kinds[] = {
        { "OS/2 1.x, 1-bit", 12, 1, 0 },
        { "OS/2 1.x, 8-bit", 12, 8, 0 },
        { "OS/2 1.x, 24-bit", 12, 24, 0 },
        { "OS/2 2.x of 16 bytes, 4-bit", 16, 4, 0 },
        { "OS/2 2.x of 64 bytes, 24-bit", 64, 24, 0 },
        { "OS/2 2.x of 64 bytes, RLE8", 64, 8, 1 },
        { "1-bit", 40, 1, 0 },
        { "2-bit", 40, 2, 0 },
        { "4-bit", 40, 4, 0 },
        { "8-bit", 40, 8, 0 },
        { "1-bit, a palette of 256 colours", 40, 1, 0, {}, 256 },
        { "4-bit, a palette of 4 colours", 40, 4, 0, {}, 4 },
        { "16-bit 555", 40, 16, 0 },
        { "16-bit 565 fields", 40, 16, 3, { 0xF800, 0x07E0, 0x001F, 0 } },
        { "16-bit 565, V2 header", 52, 16, 3, { 0xF800, 0x07E0, 0x001F, 0 } },
        { "24-bit", 40, 24, 0 },
        { "24-bit, V4 header", 108, 24, 0 },
        { "24-bit, V5 header", 124, 24, 0 },
        { "32-bit", 40, 32, 0 },
        { "32-bit fields, blue lowest but one", 40, 32, 3, { 0xFF000000, 0x00FF0000, 0x0000FF00, 0 } },
        { "32-bit fields of 10 bits", 40, 32, 3, { 0x3FF00000, 0x000FFC00, 0x000003FF, 0 } },
        { "32-bit V5 fields, red lowest", 124, 32, 3, { 0xFF, 0xFF00, 0xFF0000, 0 } },
        { "RLE8", 40, 8, 1 },
        { "RLE4", 40, 4, 2 },
    };
    // Taken by copy, because topDown is changed for each run.
    for (DibKind k : kinds) {
        for (const bool topDown : { false, true }) {
            if (topDown && k.headerSize == 12)
                continue; // its height has no sign
            k.topDown = topDown;
            SCOPED_TRACE(std::string(k.name) + (topDown ? ", top-down" : ", bottom-up"));
            const QByteArray file = bmpOf(k);
            const picture::LoadedPicture p = picture::decodePicture(file, kWhite);
            // A failed assertion leaves the whole test, so the kinds after it go unchecked; the
            // expectations below only record a failure and go on.
            ASSERT_TRUE(p.ok()) << p.error.toStdString();
            EXPECT_EQ(p.image, expectedPicture(k));
            EXPECT_EQ(readByRows(file), p.image);
        }
    }
}

// Ignores the row, so that each row of a picture has the same alpha values and only the colours
// tell the rows apart.
int alphaByColumn(int x, int)
{
    return x == 0 ? 0 : x == 1 ? 128 : 255;
}

// Column 0 transparent, column 1 half (over white: 0 becomes 127), the rest opaque.
QRgb overWhite(const DibKind& k, int x, int y)
{
    const QRgb c = expectedColour(k, x, y);
    // Alpha 0 stays 0 at any mask width, so this comes before the case of 1 bit.
    if (x == 0)
        return kWhite;
    // Only the 16-bit kind of the test below has this alpha mask.
    const bool oneBit = k.masks[3] == 0x8000;
    // Holds for components of 0 or 255 only: at alpha 128 the white adds 255 × 127 / 255 = 127 to
    // a 0, while 255 stays 255.
    if (x == 1 && !oneBit) // 128 of 1 bit is 1: opaque
        return qRgb(qRed(c) ? 255 : 127, qGreen(c) ? 255 : 127, qBlue(c) ? 255 : 127);
    return c;
}

TEST(BmpReader, AlphaMasksAreHonouredAndScaledByTheirWidth)
{
    const std::array<std::uint32_t, 4> argb { 0xFF0000, 0xFF00, 0xFF, 0xFF000000 };
    const DibKind kinds[] = {
        { "32-bit, V3 header", 56, 32, 3, argb },
        { "32-bit alpha fields", 40, 32, 6, argb },
        { "32-bit V4 fields", 108, 32, 3, argb },
        { "32-bit V5 fields, alpha lowest", 124, 32, 3, { 0xFF000000, 0xFF0000, 0xFF00, 0xFF } },
        { "16-bit fields with 1 bit of alpha", 56, 16, 3, { 0x7C00, 0x03E0, 0x001F, 0x8000 } },
    };
    for (DibKind k : kinds) {
        for (const bool topDown : { false, true }) {
            k.topDown = topDown;
            SCOPED_TRACE(std::string(k.name) + (topDown ? ", top-down" : ", bottom-up"));
            const QByteArray file = bmpOf(k, alphaByColumn);
            const picture::LoadedPicture p = picture::decodePicture(file, kWhite);
            ASSERT_TRUE(p.ok()) << p.error.toStdString();
            EXPECT_EQ(p.image, expectedPicture(k, overWhite));
            EXPECT_EQ(readByRows(file), p.image);
        }
    }
    // A BMP file's fourth byte is spare where no alpha mask names it, whatever it holds.
    const DibKind spare { "32-bit, 40-byte header", 40, 32, 0, argb };
    const picture::LoadedPicture p = picture::decodePicture(bmpOf(spare, alphaByColumn), kWhite);
    ASSERT_TRUE(p.ok());
    // The plain colours are expected here, not overWhite: column 0 must keep its colour although
    // alphaByColumn gives it 0.
    EXPECT_EQ(p.image, expectedPicture(spare));
}

TEST(BmpReader, FieldsOfAnyWidthAreScaledToNearest)
{
    // A field of n bits is scaled by 255 / (2^n - 1) and rounded. For 5 bits, 16 × 255 / 31 =
    // 131.6 gives 132.
    const struct {
        const char* name;
        std::array<std::uint32_t, 4> masks;
        int bits;
        std::uint32_t pixel;
        QRgb expected;
    } cases[] = {
        // 31 of 5 bits is 255 (a shift would give 248), 16 is 131.6: 132; 1 is 8.2: 8.
        { "555", { 0x7C00, 0x03E0, 0x001F, 0 }, 16, (31u << 10) | (16u << 5) | 1, qRgb(255, 132, 8) },
        // 32 of 6 bits is 129.5 and a little: 130.
        { "565", { 0xF800, 0x07E0, 0x001F, 0 }, 16, 32u << 5, qRgb(0, 130, 0) },
        // 512 of 10 bits is 127.6: 128; 2 bits of 3 are 170.
        { "10 and 2 bits", { 0x3FF00000, 0x000FFC00, 0x3, 0 }, 32, (512u << 20) | 2, qRgb(128, 0, 170) },
        // A colour with no mask is 0.
        { "no green", { 0xFF0000, 0, 0xFF, 0 }, 32, 0xFFFFFFFF, qRgb(255, 0, 255) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DibKind k { c.name, 40, c.bits, 3, c.masks };
        QByteArray row;
        for (int x = 0; x < kDibWidth; ++x)
            c.bits == 16 ? put16(row, std::uint16_t(c.pixel)) : put32(row, c.pixel);
        // BMP rows are padded to a multiple of 4 bytes: a row of 10 bytes gets 2, one of 20 gets
        // none. Without the outer % 4 the second would get 4.
        row.append(QByteArray((4 - row.size() % 4) % 4, '\0'));
        // The rows are all alike, so the order they are stored in cannot affect the pixel looked
        // at.
        const picture::LoadedPicture p
            = picture::decodePicture(bmpFile(dibHeader(k), row + row + row), kWhite);
        ASSERT_TRUE(p.ok()) << p.error.toStdString();
        EXPECT_EQ(p.image.pixel(2, 1), c.expected) << std::hex << p.image.pixel(2, 1);
    }
}

// The first 40 bytes from dibHeader describe the fixtures' own picture size. They are dropped, and
// what follows them is put behind a header of the size asked for.
QByteArray rle8(const QByteArray& data, int width, int height)
{
    const DibKind k { "RLE8", 40, 8, 1 };
    QByteArray header = infoHeader(40, width, height, 8, 1, 4);
    header += dibHeader(k).mid(40);
    return bmpFile(header, data);
}

TEST(BmpReader, RleJumpsLeaveTheBackgroundAndLongRunsAreClipped)
{
    const QRgb R = kColours[0], G = kColours[1], B = kColours[2], W = kWhite;
    // RLE8 data comes in pairs: a count and a colour index, or 0 and a code, where 0 ends the
    // line, 1 ends the picture, 2 jumps by the two bytes after it, and 3 or more gives that many
    // single pixels. In the first case 1,0 sets one R, 0,0 ends the bottom row, 0,2,2,0 moves two
    // columns right, and 2,1 sets G in columns 2 and 3 of the top row.
    const struct {
        const char* name;
        // The lengths are spelled out because the data holds zero bytes, where a plain string
        // would end.
        QByteArray data; // bottom row first
        std::vector<QRgb> expected; // 4 × 2, top row first
    } cases[] = {
        { "end of line early, then a jump right", QByteArray("\1\0\0\0\0\2\2\0\2\1\0\1", 12),
            { W, W, G, G, R, W, W, W } },
        { "a jump up passes over the rest of the row", QByteArray("\2\2\0\2\0\1\1\1\0\1", 10),
            { W, W, G, W, B, B, W, W } },
        { "a run longer than the row", QByteArray("\6\0\0\0\4\2\0\1", 8), { B, B, B, B, R, R, R, R } },
        { "pixels given one by one beyond the row", QByteArray("\0\5\1\1\1\1\2\0\0\0\4\0\0\1", 14),
            { R, R, R, R, G, G, G, G } },
        { "the picture ends early", QByteArray("\2\1\0\1", 4), { W, W, W, W, G, G, W, W } },
        { "the last row without its end codes", QByteArray("\4\0\0\0\4\1", 6), { G, G, G, G, R, R, R, R } },
    };
    // Clipping drops pixels but still consumes their bytes. Five single pixels 1,1,1,1,2 fill a
    // row of 4 and lose the last, then one padding byte is skipped to reach an even length before
    // the end of line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = rle8(c.data, 4, 2);
        const picture::LoadedPicture p = picture::decodePicture(file, kWhite);
        ASSERT_TRUE(p.ok()) << p.error.toStdString();
        QImage expected(4, 2, QImage::Format_RGB32);
        // i = 6, for example, is column 2 of row 1, the bottom row.
        for (int i = 0; i < 8; ++i)
            expected.setPixel(i % 4, i / 4, c.expected[std::size_t(i)]);
        EXPECT_EQ(p.image, expected);
        EXPECT_EQ(readByRows(file), p.image);
    }
}

// Writes value with its lowest byte first into a copy, so that one base file serves many cases.
// The offset counts from the start of what is passed: the width is at 18 in a whole file, behind
// the 14-byte file header, but at 4 in a bare info header. The bytes must already exist.
QByteArray withHeaderField(QByteArray file, int at, std::uint32_t value, int bytes = 4)
{
    for (int i = 0; i < bytes; ++i)
        file[at + i] = char((value >> (8 * i)) & 0xFF);
    return file;
}

TEST(BmpReader, RefusalsNameTheirCause)
{
    const QByteArray bits24 = bmpOf({ "24", 40, 24, 0 });
    const QByteArray rle = bmpOf({ "RLE8", 40, 8, 1 });
    const struct {
        const char* name;
        QByteArray file;
        // A part of the message is enough, so the wording around it may change.
        const char* reason;
    } cases[] = {
        { "3 bits", withHeaderField(bits24, 28, 3, 2), "a BMP with 3 bits a pixel" },
        { "64 bits", withHeaderField(bits24, 28, 64, 2), "a BMP with 64 bits a pixel" },
        { "a header of 41 bytes", withHeaderField(bits24, 14, 41), "a BMP header of 41 bytes" },
        { "an unknown compression", withHeaderField(bits24, 30, 9), "unknown compression (9)" },
        { "RLE8 of 24 bits", withHeaderField(bits24, 30, 1), "an RLE8 picture of 24 bits a pixel" },
        { "colour masks of 24 bits", withHeaderField(bits24, 30, 3), "colour masks with 24 bits a pixel" },
        { "OS/2 Huffman coding", bmpFile(infoHeader(64, 5, 3, 1, 3), QByteArray(16, '\0')),
            "OS/2's Huffman" },
        { "no width", withHeaderField(bits24, 18, 0), "no pixels (0 × 3)" },
        { "RLE8 data that ends early", rle.left(rle.size() - 12), "an RLE8 picture whose data ends early" },
        { "uncompressed rows cut short", bits24.chopped(3), "shorter than its header says" },
        { "a file header alone", bits24.left(14), "cut short" },
        { "an embedded JPEG that is not one", bmpFile(infoHeader(40, 5, 3, 0, 4), QByteArray(64, 'x')),
            "the JPEG picture inside the BMP file cannot be read" },
        { "an embedded PNG that is a BMP", bmpFile(infoHeader(40, 5, 3, 0, 5), bits24),
            "the PNG picture inside the BMP file cannot be read" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const picture::LoadedPicture p = picture::decodePicture(c.file, kWhite);
        // These are expectations, so a case that fails does not hide the results of the others.
        EXPECT_FALSE(p.ok());
        EXPECT_TRUE(p.error.contains(QString::fromUtf8(c.reason))) << p.error.toStdString();
    }
}

TEST(BmpReader, EmbeddedJpegAndPngAreReadByTheirReaders)
{
    // The left half is opaque red. The right half is blue, opaque in the top 8 rows and
    // transparent below, which only the PNG can keep.
    QImage picture(24, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            picture.setPixel(x, y, x < 12 ? qRgba(250, 10, 10, 255) : qRgba(10, 10, 250, y < 8 ? 255 : 0));
    const QByteArray jpeg = encodeJpeg(picture.convertToFormat(QImage::Format_RGB32), {});
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));

    const picture::LoadedPicture fromJpeg = picture::decodePicture(
        bmpFile(withHeaderField(infoHeader(40, 24, 16, 0, 4), 20, std::uint32_t(jpeg.size())), jpeg), kWhite);
    ASSERT_TRUE(fromJpeg.ok()) << fromJpeg.error.toStdString();
    // JPEG loses detail, so the reference is the same JPEG read on its own, not the picture drawn
    // above.
    EXPECT_EQ(fromJpeg.image, picture::decodePicture(jpeg, kWhite).image);

    const picture::LoadedPicture fromPng
        = picture::decodePicture(bmpFile(infoHeader(40, 24, 16, 0, 5), png), kWhite);
    ASSERT_TRUE(fromPng.ok()) << fromPng.error.toStdString();
    // PNG keeps each pixel, so the drawn picture itself can be the reference; its transparent
    // quarter has to come out white.
    EXPECT_EQ(fromPng.image, picture::alphaOverBackground(picture, kWhite));
}

TEST(BmpReader, ThirtyTwoBitFieldsStreamBeyondTheWholePictureLimits)
{
    // Wider than a picture read whole may be: by rows, as a plain 24-bit file would.
    const std::array<std::uint32_t, 4> argb { 0xFF0000, 0xFF00, 0xFF, 0xFF000000 };
    // The header stands alone here, so the four masks start at byte 40.
    QByteArray header = infoHeader(124, 20000, 50, 32, 3);
    for (int i = 0; i < 4; ++i)
        header = withHeaderField(header, 40 + 4 * i, argb[std::size_t(i)]);
    QByteArray pixels(20000 * 50 * 4, '\0');
    // Bytes are stored as blue, green, red, alpha: the value 0xFF00FF00 under the masks above.
    for (qsizetype i = 0; i < pixels.size(); i += 4)
        pixels[i + 1] = pixels[i + 3] = char(0xFF); // opaque green
    QTemporaryDir dir;
    const QString path = dir.filePath("wide.bmp");
    ASSERT_TRUE(writeFile(path, bmpFile(header, pixels)));
    // Selects averaging, the method that can read by rows.
    Settings s = defaultSettings();
    s.commit = 1;
    picture::PictureSurface loadPic, view;
    const ConversionResult r = convertFile(path, dir.filePath("out.bmp"), s, loadPic, view);
    ASSERT_EQ(r.outcome, ConversionResult::Outcome::Converted) << r.error.toStdString();
    EXPECT_EQ(view.image().pixel(10, 0), qRgb(0, 255, 0));
}

} // namespace

namespace {

TEST(BmpReader, ThePlainMethodHoldsItReducedByBlockMeans)
{
    // 13 × 7 pixels asked for at 3 × 2 at least: blocks of 3 × 3, the last ones of fewer pixels.
    std::mt19937 rng(53);
    // The order in which the three arguments are evaluated is left to the compiler. That does no
    // harm, as the expected means are taken from the picture itself.
    QImage picture(13, 7, QImage::Format_RGB32);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            picture.setPixel(x, y, qRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256)));
    // 13 / 3 and 7 / 3 rounded up.
    QImage expected(5, 3, QImage::Format_RGB32);
    for (int by = 0; by < 3; ++by) {
        for (int bx = 0; bx < 5; ++bx) {
            double r = 0, g = 0, b = 0;
            int n = 0;
            // The last block column holds only x = 12 and the last block row only y = 6, so the
            // corner block is a single pixel. n counts the pixels really there.
            for (int y = 3 * by; y < std::min(3 * by + 3, 7); ++y)
                for (int x = 3 * bx; x < std::min(3 * bx + 3, 13); ++x, ++n) {
                    r += qRed(picture.pixel(x, y));
                    g += qGreen(picture.pixel(x, y));
                    b += qBlue(picture.pixel(x, y));
                }
            // n is 9, 3 or 1. As these are odd, no mean falls halfway between two values and the
            // rounding of halves does not matter.
            expected.setPixel(bx, by,
                qRgb(int(std::nearbyint(r / n)), int(std::nearbyint(g / n)), int(std::nearbyint(b / n))));
        }
    }
    for (const bool topDown : { false, true }) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        QByteArray rows;
        for (int r = 0; r < 7; ++r) {
            const int y = topDown ? r : 6 - r;
            for (int x = 0; x < 13; ++x) {
                const QRgb c = picture.pixel(x, y);
                rows.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
            }
            rows.append(QByteArray(1, '\0')); // 39 bytes padded to 40
        }
        // A negative height marks rows stored from the top.
        const QByteArray file = bmpFile(infoHeader(40, 13, topDown ? -7 : 7, 24, 0), rows);
        // The function is given the full size and answers with the least size wanted. Blocks of 4
        // would not fit twice into a height of 7, so 3 is the largest.
        const picture::LoadedPicture p = picture::decodePicture(file, kWhite, [](QSize full) {
            EXPECT_EQ(full, QSize(13, 7));
            return QSize(3, 2);
        });
        ASSERT_TRUE(p.ok()) << p.error.toStdString();
        // The full size is still reported although the image holds only 5 × 3 pixels.
        EXPECT_EQ(p.fullSize, QSize(13, 7));
        EXPECT_EQ(p.image, expected);
    }
}

} // namespace

namespace {

TEST(BmpReader, RowsThroughTheFilterGiveTheWholePicturesBytes)
{
    // Small targets at a low rate leave rows out of every window: those are passed over.
    const std::array<std::uint32_t, 4> argb { 0xFF0000, 0xFF00, 0xFF, 0xFF000000 };
    // The kinds cover both row orders, packed and run-length rows, and alpha.
    const DibKind kinds[] = {
        { "RLE8", 40, 8, 1 },
        { "RLE4, top-down", 40, 4, 2, {}, 0, true },
        { "2-bit", 40, 2, 0 },
        { "32-bit with alpha, top-down", 124, 32, 3, argb, 0, true },
    };
    const struct {
        int w, h, rate;
    } targets[] = { { 2, 1, 10 }, { 16, 16, 40 }, { 3, 2, 100 } };
    for (const DibKind& k : kinds) {
        const QByteArray file = bmpOf(k, alphaByColumn);
        for (const auto& t : targets) {
            SCOPED_TRACE(std::string(k.name) + " to " + std::to_string(t.w) + " × " + std::to_string(t.h));
            Settings s = defaultSettings();
            s.commit = 1;
            s.width = t.w;
            s.height = t.h;
            s.rate = t.rate;
            picture::PictureSurface loadPic, whole, streamed;
            picture::LoadedPicture p = picture::decodePicture(file, kWhite);
            ASSERT_TRUE(p.ok()) << p.error.toStdString();
            loadPic.setPicture(std::move(p.image));
            ASSERT_TRUE(drawResized(targetSize(s), resampleMethod(s), s.rate, loadPic, whole));

            // The second way starts again from the file's bytes, so it shares nothing with the
            // picture drawn above.
            auto device = std::make_unique<QBuffer>();
            device->setData(file);
            device->open(QIODevice::ReadOnly);
            picture::PictureRows opened = picture::openPictureRows(std::move(device));
            ASSERT_TRUE(opened.rows);
            // decodePicture laid the other picture over white, so the rows need the same before
            // the filter sees them.
            opened.rows = picture::opaqueRows(std::move(opened.rows), kWhite);
            ASSERT_TRUE(drawResizedRows(targetSize(s), s.rate, *opened.rows, rowLayoutFor(opened.transformation, opened.rows->bottomUp()), streamed));
            EXPECT_EQ(streamed.image(), whole.image());
        }
    }
}

} // namespace
