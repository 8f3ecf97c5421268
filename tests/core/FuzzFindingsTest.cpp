// Inputs the fuzzers found, kept so that each stays mended. Each file is what the conversion
// fuzz target takes: one byte choosing method and size, then the picture file.

#include "convert/ResampleSettings.h"
#include "picture/PictureDecoder.h"
#include "picture/PictureRows.h"
#include "resample/DrawResized.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace thumbrix;

namespace {

TEST(FuzzFindings, EachGivesAClearErrorQuickly)
{
    const struct {
        const char* file;
        const char* reason;
    } findings[] = {
        // 7 × 33,554,437 and 50,331,655 × 5 pixels of 1 bit, in files of 64 and 74 bytes: once
        // refused as shorter than their headers say, now already by their sides.
        { "bmp-tall-1bit-header-lies", "at most 16384 pixels a side" },
        { "bmp-wide-1bit-header-lies", "at most 16384 pixels a side" },
        // A header of size 0, once read as the OS/2 one: 20485 × 10240 pixels of 32 bits in 27 bytes.
        { "bmp-short-header-no-data", "a BMP header of 0 bytes" },
        // A BMP of 118 bytes whose width is -2147483648.
        { "bmp-width-int-min", "width is negative (-2147483648)" },
        // A JPEG of 10853 × 12048 pixels in 300 bytes, with a stray byte before its first segment.
        { "jpeg-huge-cut-short", "cut short" },
    };
    for (const auto& f : findings) {
        SCOPED_TRACE(f.file);
        QFile file(QStringLiteral(THUMBRIX_TEST_DATA "/fuzz/") + f.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray picture = file.readAll().mid(1);
        const picture::LoadedPicture p = picture::decodePicture(picture, qRgb(255, 255, 255));
        EXPECT_FALSE(p.ok());
        EXPECT_TRUE(p.error.contains(QString::fromUtf8(f.reason))) << p.error.toStdString();
    }
}

TEST(FuzzFindings, RowByRowFailsWhereTheWholePictureFails)
{
    // A greyscale JPEG whose scan runs into a second start-of-image marker: only reading on to the
    // end marker after the last row finds it.
    QFile file(QStringLiteral(THUMBRIX_TEST_DATA "/fuzz/jpeg-second-start-marker"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray picture = file.readAll().mid(1);
    EXPECT_FALSE(picture::decodePicture(picture, qRgb(255, 255, 255)).ok());

    auto device = std::make_unique<QBuffer>();
    device->setData(picture);
    device->open(QIODevice::ReadOnly);
    picture::PictureRows opened = picture::openPictureRows(std::move(device));
    ASSERT_TRUE(opened.rows);
    Settings s;
    s.width = s.height = 16;
    s.commit = 1;
    s.rate = 40;
    picture::PictureSurface view;
    EXPECT_FALSE(drawResizedRows(targetSize(s), s.rate, *opened.rows, rowLayoutFor(opened.transformation, false), view));
    EXPECT_TRUE(opened.rows->error().contains("two SOI markers")) << opened.rows->error().toStdString();
}

} // namespace
