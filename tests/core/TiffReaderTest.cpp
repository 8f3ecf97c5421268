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

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

#include <png.h>

using namespace thumbrix;
using namespace fixtures;
using T = QImageIOHandler::Transformation;

namespace {

std::unique_ptr<QBuffer> bufferOf(const QByteArray& bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// The largest difference of any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({ most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)) });
        }
    return most;
}

constexpr int kNone = -1;

const struct {
    const char* name;
    TiffKind kind;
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
        for (const QSize size : { QSize(37, 23), QSize(1, 1), QSize(5, 40) }) {
            SCOPED_TRACE(testing::Message() << k.name << " " << size.width() << "x" << size.height());
            const QByteArray file = encodeTiff(size.width(), size.height(), k.kind, rng);
            const QImage reference = referenceTiff(file);
            ASSERT_FALSE(reference.isNull());

            testing::internal::CaptureStderr();
            const picture::LoadedPicture p = picture::decodePicture(file, qRgb(255, 255, 255));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // libtiff's warnings included
            ASSERT_TRUE(p.ok()) << p.error.toStdString();
            ASSERT_EQ(p.image.size(), size);
            const int difference = largestDifference(p.image, reference);
            ASSERT_LE(difference, k.tolerance);

            picture::PictureRows opened = picture::openPictureRows(bufferOf(file));
            ASSERT_EQ(bool(opened.rows), k.byRows);
            if (!opened.rows)
                continue;
            const auto rows = picture::opaqueRows(std::move(opened.rows), qRgb(255, 255, 255));
            QImage streamed(size, QImage::Format_RGB32);
            for (int y = 0; y < size.height(); ++y)
                ASSERT_TRUE(rows->readRow(streamed.scanLine(y))) << rows->error().toStdString();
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
    const auto reader = picture::formatOf(file)->open(buffer);
    const QImage straight = reader->readWhole();
    ASSERT_EQ(straight.format(), QImage::Format_ARGB32);
    const picture::LoadedPicture p = picture::decodePicture(file, qRgb(255, 255, 255));
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.image, picture::alphaOverBackground(straight, qRgb(255, 255, 255)));
    EXPECT_EQ(qRed(straight.pixel(0, 0)), qGreen(straight.pixel(0, 0)));
}

TEST(TiffReader, TurnedByItsOrientationTagOnBothPaths)
{
    const QImageIOHandler::Transformations expected[] = { T::TransformationNone, T::TransformationMirror,
        T::TransformationRotate180, T::TransformationFlip, T::TransformationFlipAndRotate90,
        T::TransformationRotate90, T::TransformationMirrorAndRotate90, T::TransformationRotate270 };
    std::mt19937 rng(101);
    // Rows of their own, and libtiff's RGBA interface for planes stored apart.
    for (const TiffKind& kind :
        { TiffKind {}, TiffKind { PHOTOMETRIC_RGB, 8, 3, kNone, COMPRESSION_NONE, false, true } }) {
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
            EXPECT_EQ(opened.transformation, expected[orientation - 1]);
            const Settings s = averaging(5, 7, 0, 60);
            picture::PictureSurface loadPic, whole, streamed;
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
    QByteArray b("II*\0\x08\0\0\0", 8);
    const std::uint16_t tags[][2] = { { 256, 4 }, { 257, 4 }, { 258, 8 }, { 259, 1 }, { 262, 1 },
        { 273, 122 }, { 277, 1 }, { 278, 4 }, { 279, 16 } };
    put16(b, 9);
    for (const auto& t : tags) {
        put16(b, t[0]);
        put16(b, 3); // SHORT
        put32(b, 1);
        put32(b, t[1]);
    }
    put32(b, 0);
    for (int i = 0; i < 16; ++i)
        b.append(char(i * 16));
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
        const char* reason;
    } cases[] = {
        { "only the header", lzw.left(8), "the TIFF file is cut short" },
        { "cut in its pixels", directoryFirst().chopped(6), "the TIFF file is cut short" },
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
    ASSERT_TRUE(picture::decodePicture(directoryFirst(), qRgb(255, 255, 255)).ok());
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        const picture::LoadedPicture p = picture::decodePicture(c.bytes, qRgb(255, 255, 255));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(p.ok());
        EXPECT_TRUE(p.error.contains(QString::fromUtf8(c.reason))) << p.error.toStdString();
        const QString path = dir.filePath("bad.tif");
        ASSERT_TRUE(writeFile(path, c.bytes));
        expectBothMethodsRefuse(path, dir.filePath("out.bmp"), c.reason);
    }
}

TEST(TiffReader, HandsOnItsProfileAndItsColourModel)
{
    std::mt19937 rng(107);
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
        const QString wide = dir.filePath("wide"), tall = dir.filePath("tall");
        ASSERT_TRUE(writeFile(wide, f.wide));
        ASSERT_TRUE(writeFile(tall, f.tall));
        Settings s = averaging(64, 64, 0, 40);
        if (f.byRows) {
            EXPECT_LT(estimatedConversionMemory(tall, s), estimatedConversionMemory(wide, s));
            EXPECT_LT(estimatedConversionMemory(wide, s), 8000 * 400 * 4);
        } else {
            EXPECT_GT(estimatedConversionMemory(tall, s), 8000 * 400 * 12);
        }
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
        const QByteArray bytes = readFile(QStringLiteral(THUMBRIX_TEST_DATA "/fuzz/") + f.file).mid(1);
        const picture::LoadedPicture p = picture::decodePicture(bytes, qRgb(255, 255, 255));
        EXPECT_EQ(p.ok(), *f.reason == '\0');
        EXPECT_TRUE(p.error.startsWith(QString::fromUtf8(f.reason)) || p.ok()) << p.error.toStdString();
        picture::PictureRows opened = picture::openPictureRows(bufferOf(bytes));
        ASSERT_TRUE(opened.rows);
        EXPECT_FALSE(opened.rows->hasAlpha());
        picture::PictureSurface streamed;
        EXPECT_EQ(drawResizedRows(TargetSize { 3, 3, false }, 40, *opened.rows,
                      rowLayoutFor(opened.transformation, false), streamed),
            p.ok());
    }
}

} // namespace
