#pragma once

#include "PictureReader.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>

namespace thumbrix::picture {

/// Whether a file's first bytes begin a TIFF (or BigTIFF) file, of either byte order.
bool isTiff(const QByteArray& head);

/// The first page of a TIFF file read with libtiff, from the device itself. Grey, palette, RGB
/// and CMYK pages of unsigned 1- to 16-bit samples stored together (strips or tiles, any
/// compression libtiff decodes, JPEG's YCbCr turned into RGB by the codec) are read by rows, as
/// libtiff's RGBA interface would give them, transparency straight; any other kind that interface
/// reads is read whole through it. Its orientation tag and ICC profile are handed on; libtiff's
/// messages become the reader's error, never output. Throws std::bad_alloc when memory runs short.
std::unique_ptr<PictureReader> openTiff(QIODevice& file);

} // namespace thumbrix::picture
