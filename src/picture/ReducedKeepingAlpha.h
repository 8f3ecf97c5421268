#pragma once

#include "RowSource.h"

#include <QImage>

namespace thumbrix::picture {

/// A picture with alpha reduced as reducedPicture reduces it, in two parts that together hold it.
struct ReducedWithAlpha {
    QImage overWhite; ///< exactly reducedPicture of the rows laid over white; null when a row cannot be read
    QImage alpha; ///< each block's mean alpha as grey (RGB32); null for rows without alpha
};

/// Reduces the rows by `factor` as reducedPicture does, reading them once. Throws std::bad_alloc
/// when memory runs short.
ReducedWithAlpha reducedPictureKeepingAlpha(RowSource& rows, int factor);

} // namespace thumbrix::picture
