#pragma once

#include <QByteArrayView>
#include <QImageIOHandler>

namespace thumbrix::picture {

/// What turns a picture upright by the orientation tag of its EXIF block: the TIFF-structured
/// data ("II*\0" or "MM\0*"), with or without the "Exif\0\0" that a JPEG puts before it. None
/// when there is no such tag or it holds no orientation from 1 to 8.
QImageIOHandler::Transformations exifTransformation(QByteArrayView exif);

/// The turn for an orientation value from 1 to 8, as the EXIF tag numbers them.
QImageIOHandler::Transformations orientationTransformation(int orientation);

} // namespace thumbrix::picture
