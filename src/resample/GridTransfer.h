#pragma once

#include "PixelGrid.h"
#include "picture/PictureSurface.h"

#include <cstdint>

namespace thumbrix {

/// Reads every pixel of the surface's image into grid cells 1..W × 1..H. False when the read
/// failed or the grid does not reach W × H; the grid is then untouched.
[[nodiscard]] bool gridFromPicture(const picture::PictureSurface& picture, PixelGrid& grid);

/// Sets every pixel of the surface's image from grid cells 1..W × 1..H, then refreshes the
/// surface. False when the write failed or the grid does not reach W × H.
[[nodiscard]] bool gridToPicture(picture::PictureSurface& picture, const PixelGrid& grid);

} // namespace thumbrix
