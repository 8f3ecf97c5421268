/*
 * Applies an orientation to an image in memory, checking once, at the end, for a failed
 * allocation.
 */
#include "TurnedUpright.h"

#include <QTransform>

#include <new>

namespace thumbrix::picture {

QImage madeOrThrow(QImage image)
{
    if (image.isNull())
        throw std::bad_alloc();
    return image;
}

QImage turnedUpright(QImage image, QImageIOHandler::Transformations t)
{
    if (t & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        image = image.mirrored(
            t & QImageIOHandler::TransformationMirror, t & QImageIOHandler::TransformationFlip);
    // A half turn is mirror plus flip, so 270 degrees arrives as all three bits and ends here.
    if (t & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return madeOrThrow(std::move(image));
}

} // namespace thumbrix::picture
