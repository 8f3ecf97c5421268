#pragma once

#include "PictureReader.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>

namespace thumbrix::picture {

/// Whether a file's first bytes are a GIF's ("GIF87a" or "GIF89a").
bool isGif(const QByteArray& head);

/// The first frame of a GIF, composed on its logical screen; the rest of the screen is
/// transparent. Read whole.
std::unique_ptr<PictureReader> openGif(QIODevice& file);

} // namespace thumbrix::picture
