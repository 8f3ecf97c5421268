#pragma once

#include "PixelGrid.h"
#include "picture/RowSource.h"

#include <QImageIOHandler>

#include <cstdint>

namespace thumbrix {

/// How the rows a source delivers lie in the upright picture's grid (the picture mirrored left
/// to right, rows from the top).
struct RowLayout {
    bool rowsAreColumns = false; ///< each delivered row is a grid column (the picture is turned a quarter)
    bool alongMirrored = false; ///< pixel p of a row is grid index (upper − p), else p + 1
    bool acrossMirrored = false; ///< rows arrive from the last grid index down to the first
};

/// The layout of stored rows that are turned upright by `transformation`, delivered from the
/// top (or the bottom) of the stored picture.
RowLayout rowLayoutFor(QImageIOHandler::Transformations transformation, bool bottomUp);

/// The upright size of a picture stored at `stored` in this layout.
QSize uprightSize(QSize stored, const RowLayout& layout);

/// The averaging filter over a picture read row by row: fills target cells 0..tw × 0..th exactly
/// as resampleGrid does from the whole upright picture's grid. False when the source could not be
/// read to its end; the target is then incomplete.
bool resampleRows(picture::RowSource& rows, const RowLayout& layout, PixelGrid& target, std::int32_t rate);

} // namespace thumbrix
