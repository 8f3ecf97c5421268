/*
 * Checks the resizing of pictures against numbers worked out by hand and against a reference
 * filter. A rate in percent becomes a fraction, the fraction gives one window of source columns or
 * rows for each target index, and the windows give weighted means; the last test follows this path
 * from a picture surface to the drawn view. Pixels sit at indices 1 to width and 1 to height. Row
 * and column 0 of a grid hold none, so loops that fill a grid start at 1. The random pictures come
 * from fixed seeds.
 */
#include "convert/ResampleSettings.h"
#include "resample/AveragingWindow.h"
#include "resample/GridTransfer.h"
#include "resample/ResampleGrid.h"
#include "resample/DrawResized.h"

#include "ResampleGridReference.h"

#include <gtest/gtest.h>

#include <random>

using namespace thumbrix;

namespace {

// The braced list in the loop is evaluated from left to right, so the three draws for a cell keep
// their order and the same generator state gives the same picture.
PixelGrid randomGrid(std::int64_t w, std::int64_t h, std::mt19937& rng)
{
    PixelGrid grid(w, h);
    // The distribution draws int because the standard does not allow it an 8-bit type.
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::int64_t y = 1; y <= h; ++y)
        for (std::int64_t x = 1; x <= w; ++x)
            grid(x, y) = { std::uint8_t(byte(rng)), std::uint8_t(byte(rng)), std::uint8_t(byte(rng)), 0 };
    return grid;
}

// The bounds come from a alone, so both grids must have the same size. The loops start at 0 to
// take in the row and column without pixels: a filter that wrote there would differ too.
bool sameCells(const PixelGrid& a, const PixelGrid& b)
{
    for (std::int64_t y = 0; y <= a.upperY(); ++y)
        for (std::int64_t x = 0; x <= a.upperX(); ++x)
            if (!(a(x, y) == b(x, y)))
                return false;
    return true;
}

// Whether the fast filter gives the reference's cells, every one of them.
bool matchesReference(const PixelGrid& source, std::int64_t tw, std::int64_t th, std::int32_t rate)
{
    PixelGrid fast(tw, th), reference(tw, th);
    resampleGrid(source, fast, rate);
    resampleGridReference(source, reference, rate);
    return sameCells(fast, reference);
}

using Resampler = void (*)(const PixelGrid&, PixelGrid&, std::int32_t);
// Tests that loop over this table hold both filters to the same hand-computed numbers, so that an
// error shared by the two cannot pass as agreement.
const std::pair<const char*, Resampler> kResamplers[]
    = { { "fast", resampleGrid }, { "reference", resampleGridReference } };

TEST(AveragingWindow, HalvingFourByFourAtRate40)
{
    // One target step is 4 / 2 = 2 source pixels. Target 1 spans 2 × 0.6 = 1.2 to 2 × 1.4 = 2.8,
    // rounded to 1 and 3, around the centre 2 × 1. There is an entry for index 0 as well, hence
    // three windows for two targets.
    const auto w = averagingWindows(4, 2, averagingRateFraction(40));
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ((std::array { w[1].lo, w[1].hi, w[1].centre }), (std::array<std::int64_t, 3> { 1, 3, 2 }));
    // Target 2 would end at 2 × 2.4 = 4.8, rounded to 5, and is cut to the last column, 4.
    EXPECT_EQ((std::array { w[2].lo, w[2].hi, w[2].centre }), (std::array<std::int64_t, 3> { 3, 4, 4 }));
    // Target index 0 would reach grid column 0, which holds no pixel: the window starts at 1.
    EXPECT_EQ((std::array { w[0].lo, w[0].hi, w[0].centre }), (std::array<std::int64_t, 3> { 1, 1, 0 }));
    EXPECT_FLOAT_EQ(averagingRateFraction(40), 0.4000000059604645f);
}

TEST(AveragingWindow, ProductsRoundHalvesToEven)
{
    // Halving at Rate 75: 2 × single(2 − 0.75) is exactly 2.5, which rounds to 2; at 74 it is 2.52.
    EXPECT_EQ(averagingWindows(4, 2, averagingRateFraction(75))[2].lo, 2);
    EXPECT_EQ(averagingWindows(4, 2, averagingRateFraction(74))[2].lo, 3);
    // At Rate 75 target 1 would start at 0.5, rounded to column 0: it starts at 1 instead.
    EXPECT_EQ(averagingWindows(4, 2, averagingRateFraction(75))[1].lo, 1);
    EXPECT_EQ(averagingRateFraction(-30), 0.0f);
}

// At rate 40 target 1 covers source 1 to 3 with centre 2, and target 2 covers 3 to 4 with centre
// 4, on both axes. Cells on the centre row or centre column weigh 2, the others 1, and n is the
// sum of the weights. Target (1,1) has 5 cells of weight 2 and 4 of weight 1, so n is 14, and a
// lone 140 at (2,3) gives 140 × 2 / 14 = 20. Target (2,1) has 4 and 2, so n is 10; target (2,2)
// has 3 and 1, so n is 7.
TEST(ResampleGrid, WeightsAndCountsOfTheHalvingTable)
{
    // One source cell set at a time shows its weight over the window's count n.
    const struct {
        const char* name;
        std::int64_t ti, tj, sx, sy;
        // The values are multiples of n, so the means are whole and rounding plays no part here.
        std::uint8_t value, expected;
    } cases[] = {
        { "(1,1) n 14, centre weighs 2", 1, 1, 2, 2, 140, 20 },
        { "(1,1) n 14, corner weighs 1", 1, 1, 1, 1, 140, 10 },
        { "(1,1) n 14, centre column weighs 2", 1, 1, 2, 3, 140, 20 },
        { "(2,1) n 10, corner", 2, 1, 3, 1, 100, 10 },
        { "(1,2) n 10, centre row", 1, 2, 1, 4, 100, 20 },
        { "(2,2) n 7, corner", 2, 2, 3, 3, 70, 10 },
        { "(2,2) n 7, centre", 2, 2, 4, 4, 70, 20 },
    };
    for (const auto& [name, resample] : kResamplers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.name);
            PixelGrid source(4, 4);
            source(c.sx, c.sy).red = c.value;
            PixelGrid target(2, 2);
            resample(source, target, 40);
            EXPECT_EQ(target(c.ti, c.tj).red, c.expected);
        }
    }
}

TEST(ResampleGrid, MeansRoundHalvesToEven)
{
    // In target (1,1) of the halving, n is 14: 21/14 = 1.5 gives 2, and 35/14 = 2.5 gives 2 too.
    for (const auto& [name, resample] : kResamplers) {
        SCOPED_TRACE(name);
        // The centres 10, 17 and 24 give the sums 21, 35 and 49; the last, 49/14 = 3.5, shows a
        // half going up to the even 4.
        for (const auto& [centre, expected] :
            { std::pair { 10, 2 }, std::pair { 17, 2 }, std::pair { 24, 4 } }) {
            PixelGrid source(4, 4);
            source(2, 2).green = std::uint8_t(centre); // weight 2
            source(1, 1).green = 1; // weight 1
            PixelGrid target(2, 2);
            resample(source, target, 40);
            EXPECT_EQ(target(1, 1).green, expected) << "sum " << 2 * centre + 1;
        }
    }
}

TEST(ResampleGrid, RateZeroSamplesTheNearestPixel)
{
    std::mt19937 rng(7);
    const PixelGrid source = randomGrid(37, 23, rng);
    PixelGrid target(10, 9);
    resampleGrid(source, target, 0);
    // The steps are cut to single precision before they are multiplied, and that decides some
    // cells. float(3.7) is slightly above 3.7, so target 5 lands just over 18.5 and takes source
    // column 19; in double precision it would be 18.5, which rounds to 18.
    const float c = float(37.0 / 10.0), d = float(23.0 / 9.0);
    for (std::int64_t i = 1; i <= 10; ++i)
        for (std::int64_t j = 1; j <= 9; ++j)
            EXPECT_EQ(target(i, j),
                source(std::int64_t(std::nearbyint(double(c) * double(i))),
                    std::int64_t(std::nearbyint(double(d) * double(j)))));
}

TEST(ResampleGrid, UniformPictureStaysUniformAtEverySizeAndRate)
{
    const PixelCell colour { 17, 200, 99, 0 };
    for (const auto& [w, h] :
        { std::pair { 1, 1 }, std::pair { 2, 2 }, std::pair { 3, 7 }, std::pair { 40, 30 } }) {
        PixelGrid source(w, h);
        for (std::int64_t y = 1; y <= h; ++y)
            for (std::int64_t x = 1; x <= w; ++x)
                source(x, y) = colour;
        // Enlarging matters here as much as shrinking: from 1 to 80 columns the centre of target 1
        // is 1/80, which rounds to column 0, and the target must still get the colour.
        for (const auto& [tw, th] :
            { std::pair { 1, 1 }, std::pair { 4, 4 }, std::pair { 9, 2 }, std::pair { 80, 61 } }) {
            for (const int rate : { -10, 0, 1, 40, 75, 100 }) {
                SCOPED_TRACE(
                    testing::Message() << w << "x" << h << " -> " << tw << "x" << th << " rate " << rate);
                PixelGrid target(tw, th);
                resampleGrid(source, target, rate);
                for (std::int64_t y = 1; y <= th; ++y)
                    for (std::int64_t x = 1; x <= tw; ++x)
                        ASSERT_EQ(target(x, y), colour) << x << "," << y;
            }
        }
    }
}

TEST(ResampleGrid, NegativeRateCountsAsZero)
{
    std::mt19937 rng(3);
    const PixelGrid source = randomGrid(20, 15, rng);
    PixelGrid negative(7, 6), zero(7, 6);
    resampleGrid(source, negative, -25);
    resampleGrid(source, zero, 0);
    EXPECT_TRUE(sameCells(negative, zero));
}

TEST(ResampleGrid, MatchesTheReferenceByteForByte)
{
    std::mt19937 rng(2024);
    const int sides[] = { 1, 2, 3, 5, 7, 16, 33 };
    const int targets[] = { 1, 2, 3, 4, 9, 20, 41 };
    // One distribution picks from both arrays, so each must keep seven entries.
    std::uniform_int_distribution<int> pickSide(0, 6), pickRate(0, 100);
    for (int run = 0; run < 1500; ++run) {
        const int w = sides[pickSide(rng)], h = sides[pickSide(rng)];
        const int tw = targets[pickSide(rng)], th = targets[pickSide(rng)];
        // The first 101 runs take the rates 0 to 100 once each; later runs draw theirs.
        const int rate = run < 101 ? run : pickRate(rng);
        SCOPED_TRACE(testing::Message() << w << "x" << h << " -> " << tw << "x" << th << " rate " << rate);
        ASSERT_TRUE(matchesReference(randomGrid(w, h, rng), tw, th, rate));
    }
}

TEST(ResampleGrid, MatchesTheReferenceWithWindowsTooLargeToShareAWord)
{
    // Windows of more than about 8000 weights keep a sum per channel; smaller ones share one.
    std::mt19937 rng(17);
    // These ranges fall on both sides of that limit. 150 × 150 to one pixel at rate 100 takes all
    // 22500 cells, and the 299 on the centre lines count twice: 22799 weights. 60 × 60 to 3 × 3 at
    // rate 50 has 21 × 21 cells in its first window, 482 weights.
    std::uniform_int_distribution<int> side(60, 150), targetSide(1, 3), rate(50, 100);
    for (int run = 0; run < 12; ++run) {
        const int w = side(rng), h = side(rng), tw = targetSide(rng), th = targetSide(rng), r = rate(rng);
        SCOPED_TRACE(testing::Message() << w << "x" << h << " -> " << tw << "x" << th << " rate " << r);
        ASSERT_TRUE(matchesReference(randomGrid(w, h, rng), tw, th, r));
    }
}

TEST(ResampleGrid, WhiteAtTheLongestSideStaysWhite)
{
    // One window over a whole column or row of the longest side a picture may have (read row by
    // row; one read whole may have 16384).
    for (const auto& [w, h] : { std::pair { 1, 65500 }, std::pair { 65500, 1 } }) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        PixelGrid source(w, h);
        for (std::int64_t y = 1; y <= h; ++y)
            for (std::int64_t x = 1; x <= w; ++x)
                source(x, y) = { 255, 255, 255, 0 };
        // The single column or row is also the centre line, so its 65500 cells weigh 2 each: n is
        // 131000 and the sum 33405000, which must come back as exactly 255.
        PixelGrid target(1, 1);
        resampleGrid(source, target, 100);
        EXPECT_EQ(target(1, 1), (PixelCell { 255, 255, 255, 0 }));
    }
}

TEST(ResampleGrid, MatchesTheReferenceWithWideSums)
{
    // Large enough that the window sums need 64 bits.
    std::mt19937 rng(11);
    const PixelGrid source = randomGrid(4200, 4100, rng);
    // At rate 100 target (2,1) spans columns 1400 to 4200 and rows 1 to 4100, over 11 million
    // cells; at 255 each their sum would pass 2147483647. Rate 1 runs the same picture through
    // narrow windows.
    for (const int rate : { 1, 100 }) {
        SCOPED_TRACE(rate);
        EXPECT_TRUE(matchesReference(source, 3, 2, rate));
    }
}

TEST(DrawResized, AveragingDrawsTheReferenceResultIntoTheView)
{
    std::mt19937 rng(5);
    QImage image(57, 31, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256)));
    picture::PictureSurface loadPic;
    loadPic.setPicture(image);

    // Both 1 and -1 must select averaging.
    for (const int commit : { 1, -1 }) {
        Settings s;
        s.stretch = 1;
        s.width = 20;
        s.height = 20;
        s.commit = std::int16_t(commit);
        s.rate = 40;
        picture::PictureSurface view;
        ASSERT_TRUE(drawResized(targetSize(s), resampleMethod(s), s.rate, loadPic, view));
        // The picture is fitted into 20 × 20 with its proportions kept: 31 × 20 / 57 = 10.88, so
        // the height is 11.
        ASSERT_EQ(view.image().size(), QSize(20, 11));

        // The expected image passes through the same conversions into and out of a grid, so a
        // difference points to the filter or to the drawing.
        PixelGrid source(57, 31), target(20, 11);
        ASSERT_TRUE(gridFromPicture(loadPic, source));
        resampleGridReference(source, target, 40);
        picture::PictureSurface expected;
        expected.resize(20, 11);
        ASSERT_TRUE(gridToPicture(expected, target));
        EXPECT_EQ(view.image(), expected.image());
    }
}

} // namespace
