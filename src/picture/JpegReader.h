#pragma once

#include "PictureReader.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>

namespace thumbrix::picture {

/// Whether a file's first bytes are a JPEG's (its start-of-image marker).
bool isJpeg(const QByteArray& head);

/// A JPEG file, by rows, whole, or reduced by the decoder's own 1/2, 1/4 or 1/8 scale; turned
/// upright by its EXIF orientation. A file without its end marker is refused.
std::unique_ptr<PictureReader> openJpeg(QIODevice& file);

} // namespace thumbrix::picture
