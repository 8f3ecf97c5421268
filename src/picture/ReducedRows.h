#pragma once

#include "RowSource.h"

#include <QImage>
#include <QSize>

namespace thumbrix::picture {

/// The picture that `rows` hands out (opaque), at 1/factor of its size each way, rounded up: each
/// block of factor × factor pixels (fewer at the right and bottom edges) averaged, to nearest and
/// halves to even. Holds the reduced picture and a row, never the picture. A null image when a row
/// cannot be read (the rows say why); throws std::bad_alloc when memory runs short.
QImage reducedPicture(RowSource& rows, int factor);

} // namespace thumbrix::picture
