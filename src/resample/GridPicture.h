#pragma once

#include "PixelGrid.h"

#include <QImage>

namespace thumbrix {

/// The picture a target grid holds: cells 1..W × 1..H as an RGB32 picture, unmirrored. Throws
/// std::bad_alloc when memory runs short.
QImage pictureOfGrid(const PixelGrid& grid);

} // namespace thumbrix
