#pragma once

#include "PictureReader.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>

namespace thumbrix::picture {

/// Whether a file's first bytes are an AVIF's: an `ftyp` box naming the avif or avis brand.
bool isAvif(const QByteArray& head);

/// The primary image of an AVIF file (or the first of a sequence), decoded by libavif at any bit
/// depth, a grid put together; cropped by its clean aperture, turned and mirrored upright as its
/// transforms say; its ICC profile. Read whole.
/// Its reader is a module, loaded with the first such file (ReaderModule.h).
std::unique_ptr<PictureReader> openAvif(QIODevice& file);

} // namespace thumbrix::picture
