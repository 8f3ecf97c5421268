#pragma once

#include <QByteArray>
#include <QImage>

namespace thumbrix::host {

/// The orientation tag (1 to 8) of a JPEG's EXIF block; 1 when there is none.
int exifOrientation(const QByteArray& jpeg);

/// Turns a picture as stored into the way its orientation tag says it is to be seen.
QImage upright(QImage stored, int orientation);

/// Whether the orientation turns the picture a quarter, so that width and height swap.
inline bool swapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

} // namespace thumbrix::host
