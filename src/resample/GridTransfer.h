#pragma once

#include "PixelGrid.h"
#include "picture/PictureSurface.h"

#include <cstdint>

namespace thumbrix {

/// Reads every pixel of the surface's image into grid cells 1..W × 1..H. Gives 0, or -1 when
/// the read failed or the grid does not reach W × H; the grid is then untouched.
std::int32_t gridFromPicture(const picture::PictureSurface& picture, PixelGrid& grid);

/// Sets every pixel of the surface's image from grid cells 1..W × 1..H, then refreshes the
/// surface. Gives 0, or -1 when the write failed or the grid does not reach W × H.
std::int32_t gridToPicture(picture::PictureSurface& picture, const PixelGrid& grid);

} // namespace thumbrix
