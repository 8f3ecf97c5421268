/*
 * Holds the TIFF reader to what libtiff's RGBA interface makes of the same files, or to pictures
 * worked out by hand where that interface is no measure. The files come from libtiff's encoder or
 * are put together byte by byte, and mostly go down two paths: decodePicture for the whole
 * picture, openPictureRows for row by row reading, which must end in the same pixels. Other tests
 * cover refusals and their messages, the profile and colour model handed on, and the memory
 * estimated from headers. The generators have fixed seeds, so a failure comes back with the same
 * pixels on the next run.
 */
#include "convert/ConvertPicture.h"
#include "convert/MemoryBudget.h"
#include "convert/ResampleSettings.h"
#include "picture/AlphaOver.h"
#include "picture/PictureDecoder.h"
#include "picture/PictureReader.h"
#include "picture/PictureRows.h"
#include "resample/DrawResized.h"

#include "BothMethods.h"
#include "Fixtures.h"
#include "PngEncoder.h"
#include "QtPrinters.h"
#include "TestSettings.h"
#include "TiffEncoder.h"
#include "Turned.h"
#include "WrittenFormats.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <cstdlib>
#include <cstring>

#include <png.h>
#include <tiffio.h>

using namespace thumbrix;
using namespace fixtures;
using T = QImageIOHandler::Transformation;

namespace {

// The data has to be set before the buffer is opened, as QBuffer ignores setData() while it is
// open. The buffer keeps its own hold on the bytes, and the caller gets it as a unique_ptr to pass
// on to openPictureRows.
std::unique_ptr<QBuffer> bufferOf(const QByteArray& bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// Stands for "no extra sample" where a kind has to name that field only to reach the compression
// after it.
constexpr int kNone = -1;

// The kinds are filled in by position, in the order of TiffKind's fields, and fields left out keep
// their defaults: `{}` is plain 8-bit RGB in strips. A field put in the middle of TiffKind would
// shift these values.
const struct {
    const char* name;
    TiffKind kind;
    // Whether openPictureRows gives rows for this kind. The kinds with separate planes give none
    // and are compared as whole pictures only.
    bool byRows;
    int tolerance; // premultiplied colours come out straight, and go back over white: ±1
} kKinds[] = {
    { "bilevel, white is zero", { PHOTOMETRIC_MINISWHITE, 1, 1 }, true, 0 },
    { "grey 2-bit", { PHOTOMETRIC_MINISBLACK, 2, 1 }, true, 0 },
    { "grey 4-bit PackBits", { PHOTOMETRIC_MINISBLACK, 4, 1, kNone, COMPRESSION_PACKBITS }, true, 0 },
    { "grey 8-bit LZW", { PHOTOMETRIC_MINISBLACK, 8, 1, kNone, COMPRESSION_LZW }, true, 0 },
    { "grey 16-bit Deflate", { PHOTOMETRIC_MINISBLACK, 16, 1, kNone, COMPRESSION_ADOBE_DEFLATE }, true, 0 },
    { "grey 8-bit, associated alpha", { PHOTOMETRIC_MINISBLACK, 8, 1, EXTRASAMPLE_ASSOCALPHA }, true, 1 },
    { "palette 1-bit", { PHOTOMETRIC_PALETTE, 1, 1 }, true, 0 },
    { "palette 4-bit tiled", { PHOTOMETRIC_PALETTE, 4, 1, kNone, COMPRESSION_NONE, true }, true, 0 },
    { "palette 8-bit LZW", { PHOTOMETRIC_PALETTE, 8, 1, kNone, COMPRESSION_LZW }, true, 0 },
    { "palette 8-bit, an 8-bit map",
        { PHOTOMETRIC_PALETTE, 8, 1, kNone, COMPRESSION_NONE, false, false, true }, true, 0 },
    { "RGB 8-bit", {}, true, 0 },
    { "RGB 8-bit, BigTIFF",
        { PHOTOMETRIC_RGB, 8, 3, kNone, COMPRESSION_LZW, false, false, false, SAMPLEFORMAT_UINT, true }, true,
        0 },
    { "RGB 8-bit tiled Deflate", { PHOTOMETRIC_RGB, 8, 3, kNone, COMPRESSION_ADOBE_DEFLATE, true }, true, 0 },
    { "RGB 16-bit LZW", { PHOTOMETRIC_RGB, 16, 3, kNone, COMPRESSION_LZW }, true, 0 },
    { "RGB 16-bit tiled", { PHOTOMETRIC_RGB, 16, 3, kNone, COMPRESSION_NONE, true }, true, 0 },
    { "RGBA 8-bit, unassociated alpha", { PHOTOMETRIC_RGB, 8, 3, EXTRASAMPLE_UNASSALPHA }, true, 0 },
    { "RGBA 8-bit, associated alpha, tiled",
        { PHOTOMETRIC_RGB, 8, 3, EXTRASAMPLE_ASSOCALPHA, COMPRESSION_LZW, true }, true, 1 },
    { "RGBA 16-bit, unassociated alpha", { PHOTOMETRIC_RGB, 16, 3, EXTRASAMPLE_UNASSALPHA }, true, 0 },
    { "RGBA 16-bit, associated alpha", { PHOTOMETRIC_RGB, 16, 3, EXTRASAMPLE_ASSOCALPHA }, true, 1 },
    { "RGB and a sample of no stated meaning", { PHOTOMETRIC_RGB, 8, 3, EXTRASAMPLE_UNSPECIFIED }, true, 1 },
    { "RGB JPEG", { PHOTOMETRIC_RGB, 8, 3, kNone, COMPRESSION_JPEG }, true, 0 },
    { "YCbCr JPEG", { PHOTOMETRIC_YCBCR, 8, 3, kNone, COMPRESSION_JPEG }, true, 0 },
    { "YCbCr JPEG tiled", { PHOTOMETRIC_YCBCR, 8, 3, kNone, COMPRESSION_JPEG, true }, true, 0 },
    { "CMYK 8-bit", { PHOTOMETRIC_SEPARATED, 8, 4 }, true, 0 },
    { "RGB in separate planes", { PHOTOMETRIC_RGB, 8, 3, kNone, COMPRESSION_LZW, false, true }, false, 0 },
    { "RGBA 8-bit in separate planes, unassociated alpha",
        { PHOTOMETRIC_RGB, 8, 3, EXTRASAMPLE_UNASSALPHA, COMPRESSION_NONE, false, true }, false, 1 },
};

TEST(TiffReader, EveryKindAsLibtiffsRgbaInterfaceGivesIt)
{
    std::mt19937 rng(89);
    for (const auto& k : kKinds) {
        // A width of 37 ends rows inside a byte at low bit depths and leaves the last tile 5
        // pixels wide; 1x1 is all edge; 40 rows cross two tile borders and leave a last strip of a
        // single row.
        for (const QSize size : { QSize(37, 23), QSize(1, 1), QSize(5, 40) }) {
            SCOPED_TRACE(testing::Message() << k.name << " " << size.width() << "x" << size.height());
            const QByteArray file = encodeTiff(size.width(), size.height(), k.kind, rng);
            const QImage reference = referenceTiff(file);
            ASSERT_FALSE(reference.isNull());

            // Only the decoding is captured, so what libtiff prints while the file is made or the
            // reference is read does not count here.
            testing::internal::CaptureStderr();
            const picture::LoadedPicture p = picture::decodePicture(file, qRgb(255, 255, 255));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // libtiff's warnings included
            ASSERT_TRUE(p.ok()) << p.error.toStdString();
            ASSERT_EQ(p.image.size(), size);
            // The first mismatch ends the whole test, as later kinds would only repeat the noise;
            // the trace names the kind and size.
            const int difference = largestColourDifference(p.image, reference);
            ASSERT_LE(difference, k.tolerance);

            picture::PictureRows opened = picture::openPictureRows(bufferOf(file));
            ASSERT_EQ(bool(opened.rows), k.byRows);
            if (!opened.rows)
                continue;
            // Lays the rows over the same white as the whole picture had, so both can be compared
            // as RGB32. The row source moves into the wrapper, and `opened.rows` is empty from
            // here on.
            const auto rows = picture::opaqueRows(std::move(opened.rows), qRgb(255, 255, 255));
            QImage streamed(size, QImage::Format_RGB32);
            for (int y = 0; y < size.height(); ++y)
                ASSERT_TRUE(rows->readRow(streamed.scanLine(y))) << rows->error().toStdString();
            // Compared with the decoded picture, not with the reference, and without tolerance:
            // both paths may round premultiplied colours away from libtiff, but they must do it
            // alike.
            EXPECT_EQ(streamed, p.image);
        }
    }
}

TEST(TiffReader, GreyWithUnassociatedAlphaIsLaidOverTheBackground)
{
    // libtiff's RGBA interface passes this alpha over; the reader lays it over white as any other.
    std::mt19937 rng(97);
    const QByteArray file = encodeTiff(9, 4, { PHOTOMETRIC_MINISBLACK, 8, 1, EXTRASAMPLE_UNASSALPHA }, rng);
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    // The buffer is declared before the reader, so it is still there when the reader is destroyed.
    const auto reader = picture::formatOf(file)->open(buffer);
    const QImage straight = reader->readWhole();
    // ARGB32 is the straight form, with colours not yet multiplied by alpha. Were it
    // premultiplied, the blending below would apply the alpha twice.
    ASSERT_EQ(straight.format(), QImage::Format_ARGB32);
    const picture::LoadedPicture p = picture::decodePicture(file, qRgb(255, 255, 255));
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.image, picture::alphaOverBackground(straight, qRgb(255, 255, 255)));
    // Both pictures compared above come from the same reader and could share a wrong colour, so
    // one pixel is looked at by itself: grey must give equal red and green.
    EXPECT_EQ(qRed(straight.pixel(0, 0)), qGreen(straight.pixel(0, 0)));
}

TEST(TiffReader, TurnedByItsOrientationTagOnBothPaths)
{
    // Indexed by the tag's value less one: orientation 6 takes expected[5], a turn by 90 degrees,
    // which makes the 11x6 picture 6x11.
    const QImageIOHandler::Transformations expected[] = { T::TransformationNone, T::TransformationMirror,
        T::TransformationRotate180, T::TransformationFlip, T::TransformationFlipAndRotate90,
        T::TransformationRotate90, T::TransformationMirrorAndRotate90, T::TransformationRotate270 };
    std::mt19937 rng(101);
    // Rows of their own, and libtiff's RGBA interface for planes stored apart.
    for (const TiffKind& kind :
        { TiffKind {}, TiffKind { PHOTOMETRIC_RGB, 8, 3, kNone, COMPRESSION_NONE, false, true } }) {
        // encodeTiff moves the generator on, so its state is kept from before the first file. Each
        // orientation starts from a copy of that state and gets the same pixels, so the files
        // differ in the tag alone. `rng` itself goes on, and the second kind gets other pixels.
        const std::mt19937 start = rng;
        const QImage stored = referenceTiff(encodeTiff(11, 6, kind, rng));
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message()
                << "orientation " << orientation << " planes apart " << kind.separatePlanes);
            std::mt19937 again = start;
            const QByteArray file = encodeTiff(11, 6, kind, again, orientation);
            const picture::LoadedPicture p = picture::decodePicture(file, qRgb(255, 255, 255));
            ASSERT_TRUE(p.ok()) << p.error.toStdString();
            EXPECT_EQ(p.image, turned(stored, expected[orientation - 1]));
            if (kind.separatePlanes)
                continue;
            // And by rows, through the filter, to the same bytes.
            picture::PictureRows opened = picture::openPictureRows(bufferOf(file));
            ASSERT_TRUE(opened.rows);
            // The rows come as they are stored; the turn is only reported, and the drawing has to
            // apply it.
            EXPECT_EQ(opened.transformation, expected[orientation - 1]);
            const Settings s = averaging(5, 7, 0, 60);
            picture::PictureSurface loadPic, whole, streamed;
            // One side draws from the picture already turned, the other from unturned rows with a
            // layout made from the transformation. The results must be equal to the byte, so the
            // order of turning and resizing may not show.
            loadPic.setPicture(p.image, p.fullSize);
            ASSERT_TRUE(drawResized(targetSize(s), resampleMethod(s), s.rate, loadPic, whole));
            ASSERT_TRUE(
                drawResizedRows(targetSize(s), s.rate, *opened.rows, rowLayoutFor(opened.transformation, false), streamed));
            EXPECT_EQ(streamed.image(), whole.image());
        }
    }
}

// A 4 × 4 grey TIFF whose directory comes before its pixels, as libtiff does not lay it out.
QByteArray directoryFirst()
{
    // Little-endian mark, the number 42 and the directory's offset, 8, right behind this header.
    // The length is given because the literal holds zero bytes, at which QByteArray would
    // otherwise stop.
    QByteArray b("II*\0\x08\0\0\0", 8);
    // Tag and value pairs in ascending order, as TIFF requires. The pixels follow the directory: 8
    // bytes of header, 2 for the count, 9 entries of 12 and 4 for the next offset make 122, the
    // value of tag 273. One entry more would move it by 12. Tag 279 holds the 4 x 4 bytes of the
    // one strip.
    const std::uint16_t tags[][2] = { { 256, 4 }, { 257, 4 }, { 258, 8 }, { 259, 1 }, { 262, 1 },
        { 273, 122 }, { 277, 1 }, { 278, 4 }, { 279, 16 } };
    put16(b, 9);
    for (const auto& t : tags) {
        put16(b, t[0]);
        put16(b, 3); // SHORT
        put32(b, 1);
        // The value field has 4 bytes. In a little-endian file a SHORT fills the first two, so
        // writing it as 32 bits puts it in the right place.
        put32(b, t[1]);
    }
    // No further directory.
    put32(b, 0);
    for (int i = 0; i < 16; ++i)
        b.append(char(i * 16));
    return b;
}

// The same in one PackBits strip (a literal run of 4 for each row), read here as its bytes come.
QByteArray packBitsDirectoryFirst()
{
    QByteArray b = directoryFirst();
    // Past the header and the count, this skips three entries of 12 bytes and then the 8 bytes of
    // tag, type and count, to the fourth entry's value. 32773 is 0x8005, low byte first.
    b[8 + 2 + 3 * 12 + 8] = char(0x05); // compression 32773
    b[8 + 2 + 3 * 12 + 9] = char(0x80);
    // Each of the 4 rows gains a byte ahead of its 4 pixels, so 16 becomes 20.
    b[8 + 2 + 8 * 12 + 8] = char(20); // the strip's bytes
    // Goes from the last row up, so that an insertion does not shift the places still to come:
    // 134, 130, 126, 122. In PackBits a leading byte n below 128 announces n + 1 literal bytes,
    // hence 3 for 4.
    for (int row = 3; row >= 0; --row)
        b.insert(122 + 4 * row, char(3));
    return b;
}

TEST(TiffReader, RefusalsSayWhyAndLibtiffSaysNothing)
{
    std::mt19937 rng(103);
    const QByteArray lzw = encodeTiff(64, 48, { PHOTOMETRIC_RGB, 8, 3, kNone, COMPRESSION_LZW }, rng);
    const QByteArray plain = encodeTiff(64, 48, {}, rng);
    const struct {
        const char* name;
        QByteArray bytes;
        // A part of the message is enough. The reason for the floating point samples stops at its
        // opening bracket, so the detail that follows is left open.
        const char* reason;
    } cases[] = {
        { "only the header", lzw.left(8), "the TIFF file is cut short" },
        { "cut in its pixels", directoryFirst().chopped(6), "the TIFF file is cut short" },
        { "cut in its one compressed strip", packBitsDirectoryFirst().chopped(6), "the TIFF file is cut short" },
        { "cut in half, before the directory that follows its pixels", plain.left(plain.size() / 2),
            "the TIFF file is cut short" },
        { "a directory offset beyond the end", QByteArray("II*\0\xff\xff\0\0", 8),
            "the TIFF file is cut short" },
        { "grey of 32-bit floating point samples",
            encodeTiff(4, 4,
                { PHOTOMETRIC_MINISBLACK, 32, 1, kNone, COMPRESSION_NONE, false, false, false,
                    SAMPLEFORMAT_IEEEFP },
                rng),
            "the TIFF file is of a kind that cannot be read (" },
        { "a directory of no entries", QByteArray("II*\0\x08\0\0\0\0\0\0\0\0\0", 14),
            "the TIFF file is damaged" },
    };
    // The files made by hand have to read well uncut, and to the same picture. Otherwise a mistake
    // in their bytes could pass for the refusal the cases below expect.
    ASSERT_TRUE(picture::decodePicture(directoryFirst(), qRgb(255, 255, 255)).ok());
    const picture::LoadedPicture packed = picture::decodePicture(packBitsDirectoryFirst(), qRgb(255, 255, 255));
    ASSERT_TRUE(packed.ok()) << packed.error.toStdString();
    const QImage plainImage = picture::decodePicture(directoryFirst(), qRgb(255, 255, 255)).image;
    ASSERT_EQ(packed.image, plainImage);
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        const picture::LoadedPicture p = picture::decodePicture(c.bytes, qRgb(255, 255, 255));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(p.ok());
        EXPECT_TRUE(p.error.contains(QString::fromUtf8(c.reason))) << p.error.toStdString();
        // The same bytes go through a file as well, since expectBothMethodsRefuse takes a path.
        // Each case writes over the one before.
        const QString path = dir.filePath("bad.tif");
        ASSERT_TRUE(writeFile(path, c.bytes));
        expectBothMethodsRefuse(path, dir.filePath("out.bmp"), c.reason);
    }
}

TEST(TiffReader, HandsOnItsProfileAndItsColourModel)
{
    std::mt19937 rng(107);
    // Not a real profile. The reader is to hand the bytes on as they are, so any bytes will do,
    // and the reader is asked directly without a conversion that would have to interpret them.
    const QByteArray profile("an ICC profile's bytes, as they are", 35);
    const struct {
        TiffKind kind;
        QByteArray profile;
        picture::ColourModel model;
    } cases[] = {
        { {}, profile, picture::ColourModel::Rgb },
        { { PHOTOMETRIC_MINISBLACK, 8, 1 }, profile, picture::ColourModel::Grey },
        { { PHOTOMETRIC_SEPARATED, 8, 4 }, profile, picture::ColourModel::Cmyk },
        // Read by libtiff's RGBA interface, whose fixed rule a CMYK profile does not describe.
        { { PHOTOMETRIC_SEPARATED, 8, 4, kNone, COMPRESSION_NONE, false, true }, {},
            picture::ColourModel::Rgb },
    };
    for (const auto& c : cases) {
        const QByteArray file = encodeTiff(3, 3, c.kind, rng, 0, profile);
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        const auto reader = picture::formatOf(file)->open(buffer);
        // For the CMYK file with separate planes an empty profile is expected although the file
        // carries one, together with the model Rgb.
        EXPECT_EQ(reader->iccProfile(), c.profile);
        EXPECT_EQ(reader->colourModel(), c.model);
    }
}

TEST(MemoryBudget, PngAndTiffAreEstimatedFromTheirHeaders)
{
    std::mt19937 rng(109);
    QTemporaryDir dir;
    const struct {
        const char* name;
        // Both shapes have 3.2 million pixels, so a difference between their estimates comes from
        // the shape and not from the amount of data.
        QByteArray wide, tall; // 8000 × 400 and 400 × 8000
        bool byRows;
    } files[] = {
        { "PNG", encodePng(8000, 400, { PNG_COLOR_TYPE_GRAY, 1 }, rng),
            encodePng(400, 8000, { PNG_COLOR_TYPE_GRAY, 1 }, rng), true },
        { "interlaced PNG", encodePng(8000, 400, { PNG_COLOR_TYPE_GRAY, 1, true }, rng),
            encodePng(400, 8000, { PNG_COLOR_TYPE_GRAY, 1, true }, rng), false },
        { "TIFF", encodeTiff(8000, 400, { PHOTOMETRIC_MINISBLACK, 1, 1, kNone, COMPRESSION_PACKBITS }, rng),
            encodeTiff(400, 8000, { PHOTOMETRIC_MINISBLACK, 1, 1, kNone, COMPRESSION_PACKBITS }, rng), true },
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // The names have no suffix, so the format cannot be told from them.
        const QString wide = dir.filePath("wide"), tall = dir.filePath("tall");
        ASSERT_TRUE(writeFile(wide, f.wide));
        ASSERT_TRUE(writeFile(tall, f.tall));
        Settings s = averaging(64, 64, 0, 40);
        if (f.byRows) {
            // Read by rows, the narrow picture must need less than the wide one, and even the wide
            // one less than the 12.8 million bytes of a whole picture at 4 bytes a pixel.
            EXPECT_LT(estimatedConversionMemory(tall, s), estimatedConversionMemory(wide, s));
            EXPECT_LT(estimatedConversionMemory(wide, s), 8000 * 400 * 4);
        } else {
            // Without reading by rows the averaging method has to be charged for the whole
            // picture, here at more than 12 bytes a pixel, or 38.4 million.
            EXPECT_GT(estimatedConversionMemory(tall, s), 8000 * 400 * 12);
        }
        // The other method is charged for the whole picture in each format, even in those that the
        // averaging method reads by rows. The bound is 8 bytes a pixel, 25.6 million.
        s.commit = 0; // read whole
        EXPECT_GT(estimatedConversionMemory(tall, s), 8000 * 400 * 8);
    }
}

TEST(TiffReader, FuzzFindingsReadAsTheWholePictureReadsThem)
{
    // Grey pages of one sample whose tags promise an alpha sample besides, once read beyond their
    // rows: the alpha is not there, and the pages read as grey (or, damaged, fail) on both paths.
    const struct {
        const char* file;
        const char* reason; // empty: converts
    } findings[] = {
        { "tiff-alpha-without-its-sample", "" },
        { "tiff-alpha-without-its-sample-damaged", "the TIFF file is damaged (Not enough data" },
    };
    for (const auto& f : findings) {
        SCOPED_TRACE(f.file);
        // The stored input has one byte ahead of the TIFF data, which mid(1) drops.
        const QByteArray bytes = readFile(QStringLiteral(THUMBRIX_TEST_DATA "/fuzz/") + f.file).mid(1);
        const picture::LoadedPicture p = picture::decodePicture(bytes, qRgb(255, 255, 255));
        // An empty reason stands for success, so this line checks both ways: one file must convert
        // and the other must fail.
        EXPECT_EQ(p.ok(), *f.reason == '\0');
        EXPECT_TRUE(p.error.startsWith(QString::fromUtf8(f.reason)) || p.ok()) << p.error.toStdString();
        picture::PictureRows opened = picture::openPictureRows(bufferOf(bytes));
        // The damaged file opens too, as its fault lies in the pixel data and shows only once rows
        // are read.
        ASSERT_TRUE(opened.rows);
        EXPECT_FALSE(opened.rows->hasAlpha());
        picture::PictureSurface streamed;
        // drawResizedRows must succeed or fail just as the whole picture did: rows that run out
        // may not pass for a finished picture.
        EXPECT_EQ(drawResizedRows(TargetSize { 3, 3, false }, 40, *opened.rows,
                      rowLayoutFor(opened.transformation, false), streamed),
            p.ok());
    }
}

} // namespace

namespace {

// A TIFF of one strip whose samples are given, each of `bits` bits packed most significant
// first into rows that start on a byte; without a Photometric tag when `photometric` is kNoTag.
constexpr std::uint16_t kNoTag = 0xFFFF;

// Takes the samples in reading order, pixel by pixel with a pixel's samples together, and sets
// their bits one at a time, which works for any width from 1 to 16. `values` must hold width x
// height x samples entries.
QByteArray packedTiff(QSize size, int bits, int samples, std::uint16_t photometric,
    const std::vector<std::uint32_t>& values, bool bigEndian = false)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("packed.tif"));
    // The byte order is forced, so the outcome does not depend on the machine the test runs on.
    TIFF* tif = TIFFOpen(path.constData(), bigEndian ? "wb" : "wl");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(size.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(size.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(samples));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Without a tag asked for, the file is first written as grey with black at zero, and the tag
    // is made unreadable at the end.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric == kNoTag ? PHOTOMETRIC_MINISBLACK : photometric);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(size.height()));
    const std::size_t rowBytes = (std::size_t(size.width()) * std::size_t(samples * bits) + 7) / 8;
    for (int y = 0; y < size.height(); ++y) {
        std::vector<unsigned char> row(rowBytes + 4, 0);
        for (int i = 0; i < size.width() * samples; ++i) {
            const std::uint32_t v = values[std::size_t(y * size.width() * samples + i)];
            for (int b = 0; b < bits; ++b) {
                // Counts bits from the start of the row: the second 12-bit sample begins at bit
                // 12, which is byte 1, mask 0x08, and runs on to the end of byte 2.
                const std::size_t at = std::size_t(i) * std::size_t(bits) + std::size_t(b);
                if (v >> (bits - 1 - b) & 1)
                    row[at / 8] = static_cast<unsigned char>(row[at / 8] | (0x80 >> (at % 8)));
            }
        }
        if (bits == 16) // 16-bit samples are numbers in the file's byte order, as libtiff writes them
            for (std::size_t i = 0; i + 1 < rowBytes; i += 2) {
                // The loop above left the high byte first. libtiff expects 16-bit samples as
                // numbers of this machine and swaps them itself where the file's order differs.
                // Other widths, such as 10 or 12 bits, it takes as plain bytes, so they stay as
                // packed.
                const std::uint16_t v = std::uint16_t(row[i] << 8 | row[i + 1]);
                std::memcpy(&row[i], &v, 2);
            }
        TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
    }
    TIFFClose(tif);
    QByteArray file = readFile(QString::fromLocal8Bit(path));
    if (photometric == kNoTag) {
        // The tag renamed to one no reader knows.
        const QByteArray tag = bigEndian ? QByteArray("\x01\x06\x00\x03", 4) : QByteArray("\x06\x01\x03\x00", 4);
        // Looks for tag 262 followed by type 3, SHORT, in the file's byte order. The directory
        // comes after the pixels, so the last match is the entry and not pixels that happen to
        // hold the same four bytes.
        const qsizetype at = file.lastIndexOf(tag);
        EXPECT_GT(at, 0);
        // Both bytes are alike, so the new number is the same in either byte order.
        file[at] = file[at + 1] = char(0x7f);
    }
    return file;
}

} // namespace

TEST(TiffReader, SamplesOfEveryWidthAreScaledToEightBits)
{
    const QSize size(7, 3);
    // For each pixel a level of 8 bits, stored as the sample of `bits` bits nearest to it.
    const auto level = [](int i, int c) { return (i * 37 + c * 91) % 256; };
    // Few bits cannot hold each level, so the expected colour is worked out from the stored sample
    // and not from the level: 37 in 3 bits is stored as 1, and 1 of 7 shows as 36.
    const auto stored = [](int v, int bits) { return std::uint32_t(std::lround(v * ((1 << bits) - 1) / 255.0)); };
    const auto shownLevel = [](std::uint32_t s, int bits) {
        return int(std::lround(s * 255.0 / ((1 << bits) - 1)));
    };
    const struct {
        const char* name;
        int bits;
        int samples;
        std::uint16_t photometric;
        bool bigEndian = false;
    } cases[] = {
        { "grey of 3 bits", 3, 1, PHOTOMETRIC_MINISBLACK },
        { "grey of 10 bits, white at zero", 10, 1, PHOTOMETRIC_MINISWHITE },
        { "grey of 12 bits, big-endian", 12, 1, PHOTOMETRIC_MINISBLACK, true },
        { "RGB of 10 bits", 10, 3, PHOTOMETRIC_RGB },
        { "RGB of 12 bits, big-endian", 12, 3, PHOTOMETRIC_RGB, true },
        { "RGB of 14 bits", 14, 3, PHOTOMETRIC_RGB },
        { "grey of 8 bits without a Photometric tag", 8, 1, kNoTag },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> values;
        QImage expected(size, QImage::Format_RGB32);
        // Runs row by row with the samples of a pixel side by side, the order in which packedTiff
        // takes its values.
        for (int i = 0; i < size.width() * size.height(); ++i) {
            int shown[3];
            for (int s = 0; s < c.samples; ++s) {
                values.push_back(stored(level(i, s), c.bits));
                shown[s] = shownLevel(values.back(), c.bits);
                if (c.photometric == PHOTOMETRIC_MINISWHITE)
                    shown[s] = 255 - shown[s];
            }
            expected.setPixel(i % size.width(), i / size.width(),
                c.samples == 1 ? qRgb(shown[0], shown[0], shown[0]) : qRgb(shown[0], shown[1], shown[2]));
        }
        const QByteArray file = packedTiff(size, c.bits, c.samples, c.photometric, values, c.bigEndian);
        const picture::LoadedPicture p = picture::decodePicture(file, qRgb(255, 255, 255));
        ASSERT_TRUE(p.ok()) << p.error.toStdString();
        EXPECT_EQ(p.image, expected);
        // Read by rows alike.
        picture::PictureRows opened = picture::openPictureRows(bufferOf(file));
        ASSERT_TRUE(opened.rows);
        // None of these kinds has alpha, so the rows are read straight into RGB32 without a
        // background.
        QImage rows(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            ASSERT_TRUE(opened.rows->readRow(rows.scanLine(y)));
        EXPECT_EQ(rows, expected);
    }
}

TEST(TiffReader, SixteenBitInksAreTheEightBitInksTheyStandFor)
{
    const QSize size(6, 4);
    std::vector<std::uint32_t> eight, sixteen;
    // Multiplying by 257 puts the same byte in both halves: 53 becomes 0x3535 and 255 becomes
    // 65535, the same share of the full range. The step of 53 is odd, so the 96 samples are all
    // different.
    for (int i = 0; i < size.width() * size.height() * 4; ++i) {
        eight.push_back(std::uint32_t((i * 53) % 256));
        sixteen.push_back(eight.back() * 257);
    }
    const picture::LoadedPicture a
        = picture::decodePicture(packedTiff(size, 8, 4, PHOTOMETRIC_SEPARATED, eight), qRgb(255, 255, 255));
    const picture::LoadedPicture b
        = picture::decodePicture(packedTiff(size, 16, 4, PHOTOMETRIC_SEPARATED, sixteen), qRgb(255, 255, 255));
    ASSERT_TRUE(a.ok()) << a.error.toStdString();
    ASSERT_TRUE(b.ok()) << b.error.toStdString();
    // The 8-bit picture is the measure here, so the test checks that both depths agree, not what
    // colours the inks give.
    EXPECT_EQ(b.image, a.image);
}

TEST(TiffReader, OneCompressedStripIsReadAsItsBytesCome)
{
    std::mt19937 rng(211);
    const std::uint16_t codecs[] = { COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS };
    for (const std::uint16_t compression : codecs) {
        for (const std::uint16_t predictor : { PREDICTOR_NONE, PREDICTOR_HORIZONTAL }) {
            for (const auto& [photometric, bits, colours] : { std::tuple { PHOTOMETRIC_RGB, 8, 3 },
                     std::tuple { PHOTOMETRIC_RGB, 16, 3 }, std::tuple { PHOTOMETRIC_MINISBLACK, 8, 1 } }) {
                for (const bool bigEndian : { false, true }) {
                    SCOPED_TRACE(testing::Message() << "compression " << compression << ", predictor " << predictor
                                                    << ", " << bits << "-bit, " << colours << " samples"
                                                    << (bigEndian ? ", big-endian" : ""));
                    TiffKind kind { std::uint16_t(photometric), std::uint16_t(bits), std::uint16_t(colours), kNone,
                        compression };
                    kind.oneStrip = true;
                    kind.predictor = predictor;
                    kind.bigEndian = bigEndian;
                    // Wide enough that LZW's codes widen to 12 bits and its table fills.
                    const QByteArray file = encodeTiff(301, 67, kind, rng);
                    const QImage reference = referenceTiff(file);
                    ASSERT_FALSE(reference.isNull());
                    const picture::LoadedPicture p = picture::decodePicture(file, qRgb(255, 255, 255));
                    ASSERT_TRUE(p.ok()) << p.error.toStdString();
                    // These kinds have no alpha, so there is no rounding of premultiplied colours
                    // to allow for.
                    EXPECT_EQ(largestColourDifference(p.image, reference), 0);
                }
            }
        }
    }
}

// One grey LZW strip of more than a megabyte (read in several chunks, a code's bits split across
// them), of rows alike, rows of one level (strings of dozens of bytes, running on into the next
// row) and rows of noise (strings of one and two bytes, a full table cleared again and again).
TEST(TiffReader, OneLzwStripOfLongAndShortStrings)
{
    const QSize size(1500, 900);
    std::mt19937 rng(307);
    std::vector<unsigned char> pixels(std::size_t(size.width()) * std::size_t(size.height()));
    for (int y = 0; y < size.height(); ++y) {
        unsigned char* row = pixels.data() + std::size_t(y) * std::size_t(size.width());
        // Of each eight rows the first has one level throughout, the second steps up by one every
        // 64 pixels, and the other six are noise. The noise hardly shrinks, which keeps the file
        // large.
        for (int x = 0; x < size.width(); ++x)
            row[x] = static_cast<unsigned char>(y % 8 == 0 ? y / 8 : y % 8 == 1 ? x / 64 : rng());
    }
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("lzw.tif"));
    TIFF* tif = TIFFOpen(path.constData(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(size.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(size.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // As many rows as the picture has, so that everything lies in one strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(size.height()));
    for (int y = 0; y < size.height(); ++y)
        TIFFWriteScanline(tif, pixels.data() + std::size_t(y) * std::size_t(size.width()), std::uint32_t(y), 0);
    TIFFClose(tif);
    const QByteArray file = readFile(QString::fromLocal8Bit(path));
    // Guards the premise: at or below 1,048,576 bytes the strip would no longer be the long one
    // this test is about, so a smaller picture or less noise has to fail here.
    ASSERT_GT(file.size(), 1 << 20);

    const picture::LoadedPicture p = picture::decodePicture(file, qRgb(255, 255, 255));
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    EXPECT_EQ(largestColourDifference(p.image, referenceTiff(file)), 0);
}
