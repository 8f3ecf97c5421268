#pragma once

#include "RowSource.h"

#include <QImage>

#include <memory>

namespace thumbrix::picture {

/// Lays a row of straight-alpha pixels (blue, green, red, alpha) over the background colour, in
/// place; the spare bytes become 255.
void alphaOverBackground(unsigned char* pixels, int width, QRgb background);

/// The same for a whole picture: an opaque RGB32 picture of a straight-alpha ARGB32 one, made in
/// place when it is handed over unshared. Throws std::bad_alloc when memory runs short.
QImage alphaOverBackground(QImage picture, QRgb background);

/// The rows of `rows` laid over the background as they are read, when they carry alpha; the
/// rows themselves otherwise.
std::unique_ptr<RowSource> opaqueRows(std::unique_ptr<RowSource> rows, QRgb background);

} // namespace thumbrix::picture
