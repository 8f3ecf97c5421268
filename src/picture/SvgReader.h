#pragma once

#include "PictureReader.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>

namespace thumbrix::picture {

/// Whether a file's first bytes may be an SVG drawing's: XML text (the extension decides the
/// rest).
bool mayBeSvg(const QByteArray& head);

/// An SVG drawing rendered by librsvg: at its own size, or at the size it is shown at when a
/// smaller picture serves. It may use files in its own folder and below, nothing else: no other
/// file, no network.
/// Its reader is a module, loaded with the first such file (ReaderModule.h).
std::unique_ptr<PictureReader> openSvg(QIODevice& file);

} // namespace thumbrix::picture
