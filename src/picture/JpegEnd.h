#pragma once

#include <QIODevice>

#include <optional>

namespace thumbrix::picture {

/// Whether a JPEG file's main picture ends with its end marker. The segments before the first
/// scan are stepped over, so that the end marker of a thumbnail inside them does not count; stray
/// bytes between segments are passed over as the decoder passes over them. None when no scan
/// starts in the file, or the file cannot be read. Reads the segment headers and then looks back from the
/// file's end, in small pieces; the device's position is left where it was.
std::optional<bool> jpegHasEnd(QIODevice& file);

} // namespace thumbrix::picture
