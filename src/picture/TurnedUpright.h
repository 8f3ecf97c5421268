#pragma once

#include <QImage>
#include <QImageIOHandler>

namespace thumbrix::picture {

/// The image; std::bad_alloc when it is null, which is how Qt says it could not have the memory
/// for one.
QImage madeOrThrow(QImage image);

/// Mirrored or flipped first, then turned a quarter clockwise, as the orientation tag asks;
/// std::bad_alloc when there is no memory for the result.
QImage turnedUpright(QImage image, QImageIOHandler::Transformations t);

} // namespace thumbrix::picture
