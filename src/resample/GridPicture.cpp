#include "GridPicture.h"

#include <new>

namespace thumbrix {

QImage pictureOfGrid(const PixelGrid& grid)
{
    const int w = int(grid.upperX()), h = int(grid.upperY());
    QImage picture(w, h, QImage::Format_RGB32);
    if (picture.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < h; ++y) {
        // A grid row lies in memory from cell (W, y) down to (0, y): the picture's left to right.
        const PixelCell* cells = grid.row(y + 1);
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(cells[x].red, cells[x].green, cells[x].blue);
    }
    return picture;
}

} // namespace thumbrix
