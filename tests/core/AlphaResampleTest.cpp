/*
 * Checks that resizing a picture with transparency keeps its alpha and lets no hidden colour show.
 * The first test feeds random pictures row by row to resampleRowsKeepingAlpha and compares each
 * target, cell by cell, with what resampleGrid makes of the whole upright picture, once laid over
 * white and once as its alpha in grey. The second sends a PNG on disk through resizeKeepingAlpha
 * and looks at the colours of the visible pixels. The helpers make the random input, turn a
 * picture into a grid and compare two grids.
 */
#include "ImageRows.h"
#include "PngEncoder.h"
#include "TestSettings.h"
#include "Turned.h"
#include "WrittenFormats.h"
#include "convert/ResizeKeepingAlpha.h"
#include "picture/PictureChannels.h"
#include "resample/GridPicture.h"
#include "resample/ResampleGrid.h"
#include "resample/ResampleKeepingAlpha.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTransform>

#include <cstring>
#include <random>

using namespace thumbrix;
using namespace fixtures;
using T = QImageIOHandler::Transformation;

namespace {

// Random colours under alpha that is often 0 or 255, as in real pictures with transparent parts.
QImage randomWithAlpha(int w, int h, std::mt19937& rng)
{
    // ARGB32 does not multiply colours by alpha, so a pixel with alpha 0 still carries a random
    // colour that could leak into the result.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // 0 gives alpha 0, 1 gives 255, and 2 or 3 a random value, so about half the pixels
            // are wholly clear or wholly opaque.
            const int pick = int(rng() % 4);
            const int a = pick == 0 ? 0 : pick == 1 ? 255 : int(rng() % 256);
            image.setPixel(x, y, qRgba(int(rng() % 256), int(rng() % 256), int(rng() % 256), a));
        }
    return image;
}

// The grid of an upright picture, alpha in the spare byte.
PixelGrid gridOf(const QImage& upright)
{
    // Cells count from 1 and columns run from right to left: in a picture 3 wide, x = 0 goes to
    // column 3 and x = 2 to column 1, while y = 0 goes to row 1. Row 0 and column 0 are not
    // written here.
    PixelGrid grid(upright.width(), upright.height());
    for (int y = 0; y < upright.height(); ++y)
        for (int x = 0; x < upright.width(); ++x) {
            const QRgb p = upright.pixel(x, y);
            grid(upright.width() - x, y + 1) = { std::uint8_t(qBlue(p)), std::uint8_t(qGreen(p)),
                std::uint8_t(qRed(p)), std::uint8_t(qAlpha(p)) };
        }
    return grid;
}

::testing::AssertionResult sameRgb(const PixelGrid& a, const PixelGrid& b)
{
    // The upper bounds are included and row 0 and column 0 are compared too. The bounds come from
    // a, so b must be at least as large. The spare byte is left out.
    for (std::int64_t y = 0; y <= a.upperY(); ++y)
        for (std::int64_t x = 0; x <= a.upperX(); ++x)
            if (a(x, y).red != b(x, y).red || a(x, y).green != b(x, y).green || a(x, y).blue != b(x, y).blue)
                return ::testing::AssertionFailure() << "cell (" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
}

} // namespace

// Rows with alpha read once into several targets: the picture laid over white comes out exactly as
// the filter makes it of the whole picture laid over white (the BMP output), the alpha as the
// filter makes it of the alpha; together, laid over white again, within a level of the first.
TEST(AlphaAveraging, RowsIntoManyTargetsAsTheWholePictureOverWhiteAndItsAlpha)
{
    // The fixed seed makes a failing run come back with the same pictures and sizes.
    std::mt19937 rng(29);
    std::uniform_int_distribution<int> side(1, 27), targetSide(1, 36), rate(0, 100);
    for (int run = 0; run < 300; ++run) {
        const QImageIOHandler::Transformations t = kTransformations[run % 8];
        const bool bottomUp = (run / 8) % 2 == 1;
        const QImage stored = randomWithAlpha(side(rng), side(rng), rng);
        // The first 16 runs pair each of the 8 turns with both row orders at rate 40: runs 0 to 7
        // are top-down, 8 to 15 bottom-up. Later runs draw their rate at random.
        const int r = run < 16 ? 40 : rate(rng);
        std::vector<AlphaTargets> targets;
        for (int i = 0; i < 1 + run % 3; ++i) {
            const int tw = targetSide(rng), th = targetSide(rng);
            targets.push_back({ PixelGrid(tw, th), PixelGrid(tw, th) });
        }
        SCOPED_TRACE(testing::Message()
            << stored.width() << "x" << stored.height() << " turn " << int(t)
            << (bottomUp ? " bottom-up" : "") << " rate " << r << ", " << targets.size() << " targets");
        // Mirroring comes before the quarter turn, the order in which Qt defines its combined
        // transformations: mirror and flip together make 180 degrees, and the turn after them
        // makes 270.
        QImage upright = stored.mirrored(t & T::TransformationMirror, t & T::TransformationFlip);
        if (t & T::TransformationRotate90)
            upright = upright.transformed(QTransform().rotate(90));
        fixtures::ImageRows rows(stored, bottomUp);
        ASSERT_TRUE(resampleRowsKeepingAlpha(rows, rowLayoutFor(t, bottomUp), targets, r));
        for (const AlphaTargets& target : targets) {
            // The expected grids take the target's own size and are made straight from the upright
            // picture, so a mistake in reading rows or turning them shows up as a differing cell.
            PixelGrid overWhite(target.overWhite.upperX(), target.overWhite.upperY());
            PixelGrid alpha(target.overWhite.upperX(), target.overWhite.upperY());
            resampleGrid(gridOf(fixtures::overWhite(upright)), overWhite, r);
            resampleGrid(gridOf(picture::alphaAsGrey(upright)), alpha, r);
            EXPECT_TRUE(sameRgb(target.overWhite, overWhite));
            EXPECT_TRUE(sameRgb(target.alpha, alpha));
            const QImage white = pictureOfGrid(target.overWhite);
            const QImage kept = picture::pictureWithAlpha(white, pictureOfGrid(target.alpha));
            // Colour and alpha are each rounded to 8 bits before being laid over white again,
            // hence the one level allowed.
            EXPECT_LE(largestDifference(fixtures::overWhite(kept), white), 1);
        }
    }
}

// A transparent colour never reaches a visible pixel, by either method, however far it is shrunk.
TEST(AlphaAveraging, TransparentColoursNeverBleed)
{
    // The left half is opaque green, the right half clear magenta. The two are complementary, so
    // any leak raises red and blue and lowers green.
    QImage picture(12, 12, QImage::Format_ARGB32);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            picture.setPixel(x, y, x < 6 ? qRgba(0, 255, 0, 255) : qRgba(255, 0, 255, 0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("half.png"));
    {
        // The block closes the file, which flushes it, before resizeKeepingAlpha opens the path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngOf(picture));
    }
    for (const int commit : { 0, 1 }) {
        // The halves meet at x = 6. At 5 wide a column covers 2.4 source pixels and the third
        // spans 4.8 to 7.2; at 3 wide the second spans 4 to 8. Both straddle the edge, while at 2
        // wide it falls between columns.
        for (const int side : { 5, 3, 2 }) {
            Settings s = averaging(side, side, 0, 100);
            s.commit = std::int16_t(commit);
            SCOPED_TRACE(testing::Message() << (commit ? "averaging " : "plain ") << side);
            const AlphaKeptPictures kept = resizeKeepingAlpha(path, s);
            ASSERT_TRUE(kept.ok()) << kept.error.toStdString();
            const QImage& out = kept.pictures.front();
            bool someVisible = false, someTransparent = false;
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x) {
                    const QRgb p = out.pixel(x, y);
                    someVisible |= qAlpha(p) > 0;
                    someTransparent |= qAlpha(p) < 255;
                    // A pixel with alpha 0 shows no colour, so its colour is not checked; the
                    // others may be off by one level for rounding.
                    if (qAlpha(p) > 0) {
                        EXPECT_LE(qRed(p), 1) << x << "," << y;
                        EXPECT_LE(qBlue(p), 1) << x << "," << y;
                        EXPECT_GE(qGreen(p), 254) << x << "," << y;
                    }
                }
            // Without this an output that is wholly clear would pass with no colour checked, and
            // one that had lost its alpha would pass unnoticed.
            EXPECT_TRUE(someVisible && someTransparent);
        }
    }
}
