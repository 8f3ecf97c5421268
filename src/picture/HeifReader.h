#pragma once

#include "PictureReader.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>

namespace thumbrix::picture {

/// Whether a file's first bytes are a HEIF's: an `ftyp` box naming a HEIC, HEIF or AVIF brand.
bool isHeif(const QByteArray& head);

/// The primary image of a HEIF file (HEIC or AVIF), turned and cropped as its transforms ask by
/// the decoder itself; its ICC profile. Read whole.
/// Its reader is a module, loaded with the first such file (ReaderModule.h).
std::unique_ptr<PictureReader> openHeif(QIODevice& file);

} // namespace thumbrix::picture
