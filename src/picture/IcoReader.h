#pragma once

#include "PictureReader.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>

namespace thumbrix::picture {

/// Whether a file's first bytes claim it for the icon reader (icons and cursors).
bool acceptsIcon(const QByteArray& head);

/// Reads an icon file's directory and its entries' own headers, and chooses the entry to read:
/// the largest, then the deepest, then the first, by what the entries themselves say (the
/// directory's sizes and depths are hints that files often get wrong). Read whole: a bitmap
/// entry with its mask, or a PNG entry by the PNG reader.
std::unique_ptr<PictureReader> openIcon(QIODevice& file);

/// As openIcon, with an entry of side × side chosen before any other.
std::unique_ptr<PictureReader> openIcon(QIODevice& file, int side);

} // namespace thumbrix::picture
