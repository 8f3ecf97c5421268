#include "GridTransfer.h"

#include <bit>
#include <cstring>

namespace thumbrix {

namespace {

bool coversPicture(const PixelGrid& grid, std::int64_t w, std::int64_t h)
{
    return grid.upperX() >= w && grid.upperY() >= h;
}

std::uint32_t toPixel(const PixelCell& cell)
{
    return std::bit_cast<std::uint32_t>(cell);
}

} // namespace

// Both transfers cross the whole image at once as bottom-up 32-bit rows; pixel i of row r is
// grid cell (W − i, H − r). The read takes the rows where the image holds them, with no copy.

bool gridFromPicture(const picture::PictureSurface& picture, PixelGrid& grid)
{
    const std::int64_t w = picture.image().width();
    const std::int64_t h = picture.image().height();
    if (!coversPicture(grid, w, h))
        return false;
    const picture::PictureSurface::BottomUpRows rows = picture.bottomUpRows();
    if (!rows.top)
        return false;
    for (std::int64_t r = 0; r < h; ++r) {
        // Cells (w, ·) down to (1, ·) lie side by side in picture order: one copy per row.
        PixelCell* cells = grid.row(h - r) + (grid.upperX() - w);
        std::memcpy(static_cast<void*>(cells), rows.row(int(r)), std::size_t(w) * sizeof(PixelCell));
    }
    return true;
}

bool gridToPicture(picture::PictureSurface& picture, const PixelGrid& grid)
{
    const std::int64_t w = picture.image().width();
    const std::int64_t h = picture.image().height();
    bool written = false;
    if (coversPicture(grid, w, h)) {
        std::vector<std::uint32_t> buffer(std::size_t(w) * std::size_t(h));
        for (std::int64_t r = 0; r < h; ++r) {
            std::uint32_t* line = buffer.data() + std::size_t(w * r);
            for (std::int64_t i = 0; i < w; ++i)
                line[i] = toPixel(grid(w - i, h - r));
        }
        written = picture.writePixels(buffer);
    }
    picture.refresh();
    return written;
}

} // namespace thumbrix
