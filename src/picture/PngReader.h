#pragma once

#include "PictureReader.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>

namespace thumbrix::picture {

/// Whether a file's first bytes are the PNG signature.
bool isPng(const QByteArray& head);

/// A PNG file read with libpng: every colour type and depth as 8-bit blue, green, red and alpha
/// (16-bit samples reduced by libpng's accurate scaling), transparency straight; its eXIf
/// orientation wherever the chunk lies, and its ICC profile. A file that is not interlaced is read
/// by rows; an interlaced one only whole. Throws std::bad_alloc when memory runs short.
std::unique_ptr<PictureReader> openPng(QIODevice& file);

} // namespace thumbrix::picture
