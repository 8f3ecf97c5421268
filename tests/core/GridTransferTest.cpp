/*
 * Checks copying between a PictureSurface and a PixelGrid in both directions. A transfer addresses
 * cells from 1, leaving row 0 and column 0 alone, and mirrors the columns: for a picture w wide,
 * cell (x, y) takes the pixel at (w - x, y - 1), counted from the top left. The first test reads a
 * picture in among guard cells and writes it back; the others cover grids that are too small and a
 * picture of one pixel.
 */
#include "resample/GridTransfer.h"

#include <gtest/gtest.h>

using namespace thumbrix;

namespace {

const QRgb A = qRgb(1, 2, 3), B = qRgb(4, 5, 6), C = qRgb(7, 8, 9);
const QRgb D = qRgb(10, 11, 12), E = qRgb(13, 14, 15), F = qRgb(16, 17, 18);

picture::PictureSurface threeByTwo()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, A);
    image.setPixel(1, 0, B);
    image.setPixel(2, 0, C);
    image.setPixel(0, 1, D);
    image.setPixel(1, 1, E);
    image.setPixel(2, 1, F);
    picture::PictureSurface surface;
    surface.setPicture(image);
    return surface;
}

PixelCell cellOf(QRgb c)
{
    // Blue comes first and the fourth byte is fixed: A, with red 1, green 2 and blue 3, becomes {
    // 3, 2, 1, 0xFF }.
    return { std::uint8_t(qBlue(c)), std::uint8_t(qGreen(c)), std::uint8_t(qRed(c)), 0xFF };
}

// The fourth byte differs from the 0xFF of cellOf, so a copied pixel cannot pass for an untouched
// cell.
const PixelCell kGuard { 0xAA, 0xBB, 0xCC, 0xDD };

TEST(GridTransfer, ReadMirrorsColumnsAndWriteGivesThePictureBack)
{
    picture::PictureSurface picture = threeByTwo();
    const picture::PictureSurface::BottomUpRows rows = picture.bottomUpRows();
    ASSERT_EQ(rows.height, 2);
    const std::vector<std::uint32_t> bottomUp { rows.row(0)[0], rows.row(0)[1], rows.row(0)[2],
        rows.row(1)[0], rows.row(1)[1], rows.row(1)[2] };
    EXPECT_EQ(bottomUp, (std::vector<std::uint32_t> { D, E, F, A, B, C })); // bottom row first

    // A grid larger than the picture, with guard values everywhere a transfer must not touch.
    PixelGrid grid(5, 4);
    for (std::int64_t x = 0; x <= 5; ++x)
        for (std::int64_t y = 0; y <= 4; ++y)
            grid(x, y) = kGuard;
    ASSERT_TRUE(gridFromPicture(picture, grid));
    EXPECT_EQ(grid(1, 1), cellOf(C));
    EXPECT_EQ(grid(2, 1), cellOf(B));
    EXPECT_EQ(grid(3, 1), cellOf(A));
    EXPECT_EQ(grid(1, 2), cellOf(F));
    EXPECT_EQ(grid(2, 2), cellOf(E));
    EXPECT_EQ(grid(3, 2), cellOf(D));
    for (std::int64_t x = 0; x <= 5; ++x) {
        for (std::int64_t y = 0; y <= 4; ++y) {
            if (x == 0 || y == 0 || x > 3 || y > 2) {
                EXPECT_EQ(grid(x, y), kGuard) << x << "," << y;
            }
        }
    }

    const QImage before = picture.image();
    picture::PictureSurface target;
    target.resize(3, 2);
    int refreshes = 0;
    // Set after the resize, so that the count covers gridToPicture alone: one refresh for the
    // whole transfer, not one a row.
    target.setRefreshHook([&] { ++refreshes; });
    ASSERT_TRUE(gridToPicture(target, grid));
    EXPECT_EQ(target.image(), before);
    EXPECT_EQ(refreshes, 1);
}

TEST(GridTransfer, GridThatDoesNotCoverThePictureIsRefused)
{
    picture::PictureSurface picture = threeByTwo();
    // One column too few, one row too few, and an empty grid, which still has its cell (0, 0).
    for (const auto& [w, h] : { std::pair { 2, 2 }, std::pair { 3, 1 }, std::pair { 0, 0 } }) {
        SCOPED_TRACE(w * 10 + h);
        PixelGrid grid(w, h);
        for (std::int64_t x = 0; x <= w; ++x)
            for (std::int64_t y = 0; y <= h; ++y)
                grid(x, y) = kGuard;
        EXPECT_FALSE(gridFromPicture(picture, grid));
        for (std::int64_t x = 0; x <= w; ++x)
            for (std::int64_t y = 0; y <= h; ++y)
                EXPECT_EQ(grid(x, y), kGuard);
        const QImage before = picture.image();
        EXPECT_FALSE(gridToPicture(picture, grid));
        EXPECT_EQ(picture.image(), before);
    }
}

TEST(GridTransfer, OnePixel)
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, A);
    picture::PictureSurface picture;
    picture.setPicture(image);
    PixelGrid grid(1, 1);
    ASSERT_TRUE(gridFromPicture(picture, grid));
    EXPECT_EQ(grid(1, 1), cellOf(A));
    // No guard was written here, so the unused corner must still be as the grid was constructed.
    EXPECT_EQ(grid(0, 0), PixelCell {});
}

} // namespace
