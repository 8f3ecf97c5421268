#pragma once

#include "PictureReader.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>

namespace thumbrix::picture {

/// Whether a file's first bytes claim it for the BMP reader.
bool acceptsBmp(const QByteArray& head);

/// Reads a BMP file's headers. Its uncompressed and RLE pixels come by rows, in the order the
/// file holds them, within the stream limits; an embedded JPEG or PNG is read whole by its own
/// reader. Every depth and header of Windows and OS/2.
std::unique_ptr<PictureReader> openBmp(QIODevice& file);

} // namespace thumbrix::picture
