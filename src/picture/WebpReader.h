#pragma once

#include "PictureReader.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>

namespace thumbrix::picture {

/// Whether a file's first bytes are a WebP's ("RIFF", its size, "WEBP").
bool isWebp(const QByteArray& head);

/// A still WebP (lossy or lossless, with or without alpha), or the first frame of an animated
/// one as its canvas shows it; its EXIF orientation and ICC profile. Read whole.
std::unique_ptr<PictureReader> openWebp(QIODevice& file);

} // namespace thumbrix::picture
