// Camera raw files are developed as LibRaw's own dcraw_emu develops them with the camera's white
// balance, upright; the plain method may take half the development; TIFFs stay TIFFs.

#include "picture/PictureDecoder.h"

#include "DngEncoder.h"
#include "QtPrinters.h"
#include "TiffEncoder.h"

#include <gtest/gtest.h>

using namespace thumbrix;
using namespace fixtures;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);

} // namespace

TEST(RawReader, DevelopedAsDcrawEmuDevelopsIt)
{
    const struct {
        const char* name;
        DngKind kind;
    } cases[] = {
        { "Bayer pattern", { false, 1 } },
        { "Bayer pattern, turned a quarter clockwise", { false, 6 } },
        { "Bayer pattern, turned a quarter back", { false, 8 } },
        { "Bayer pattern, upside down", { false, 3 } },
        { "linear", { true, 1 } },
    };
    const QSize size(96, 64);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray dng = encodeDng(size, c.kind);
        const QImage expected = dcrawEmu(dng, { "-w" });
        ASSERT_FALSE(expected.isNull());
        const picture::LoadedPicture whole = picture::decodePicture(dng, kWhite);
        ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
        EXPECT_EQ(whole.fullSize, expected.size());
        EXPECT_EQ(whole.image, expected);

        // Asked for at most half its size, it is developed at half by LibRaw, and still stands
        // for the full picture.
        const QImage half = dcrawEmu(dng, { "-w", "-h" });
        const picture::LoadedPicture reduced
            = picture::decodePicture(dng, kWhite, [](QSize full) { return full / 3; });
        ASSERT_TRUE(reduced.ok()) << reduced.error.toStdString();
        EXPECT_EQ(reduced.fullSize, expected.size());
        EXPECT_EQ(reduced.image, half);
    }
}

TEST(RawReader, TiffsAndDamagedRawFilesAreToldApart)
{
    std::mt19937 rng(7);
    const QByteArray tiff = encodeTiff(20, 10, TiffKind {}, rng);
    const picture::LoadedPicture read = picture::decodePicture(tiff, kWhite);
    EXPECT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.image, referenceTiff(tiff));

    // A raw file's header and nothing a raw file holds behind it.
    const QByteArray junk = QByteArray("FUJIFILMCCD-RAW 0201FF383501") + QByteArray(200, '\x17');
    EXPECT_EQ(picture::decodePicture(junk, kWhite).error,
        QStringLiteral("the raw file is of a kind LibRaw does not read"));
}

TEST(RawReader, ThePlainMethodTakesThePreviewWhenItIsLargeEnough)
{
    const QSize size(96, 64);
    const struct {
        const char* name;
        int orientation;
        QSize least; // upright, as the plain method asks
        bool preview; // else the whole development
    } cases[] = {
        { "a preview of more than the least", 1, QSize(32, 21), true },
        { "turned, a preview of more than the least", 6, QSize(21, 32), true },
        { "a preview of less than the least, and half of it less too", 1, QSize(60, 40), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DngKind kind;
        kind.orientation = c.orientation;
        kind.preview = size / 2;
        const QByteArray dng = encodeDng(size, kind);
        const picture::LoadedPicture p = picture::decodePicture(dng, kWhite, [&](QSize) { return c.least; });
        ASSERT_TRUE(p.ok()) << p.error.toStdString();
        const QImage developed = dcrawEmu(dng, { "-w" });
        EXPECT_EQ(p.fullSize, developed.size());
        if (c.preview) {
            QImage preview(c.orientation == 6 ? (size / 2).transposed() : size / 2, QImage::Format_RGB32);
            preview.fill(kPreviewColour);
            EXPECT_EQ(p.image, preview);
        } else {
            EXPECT_EQ(p.image, developed);
        }
    }
}
