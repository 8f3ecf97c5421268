#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QTransform>

namespace fixtures {

/// The eight ways a picture can be turned and mirrored.
inline constexpr QImageIOHandler::Transformation kTransformations[] = {
    QImageIOHandler::TransformationNone,
    QImageIOHandler::TransformationMirror,
    QImageIOHandler::TransformationFlip,
    QImageIOHandler::TransformationRotate180,
    QImageIOHandler::TransformationRotate90,
    QImageIOHandler::TransformationMirrorAndRotate90,
    QImageIOHandler::TransformationFlipAndRotate90,
    QImageIOHandler::TransformationRotate270,
};

/// The picture turned as a reader turns it upright: mirrored, flipped, then a quarter clockwise;
/// RGB32.
inline QImage turned(const QImage& stored, QImageIOHandler::Transformations t)
{
    using T = QImageIOHandler::Transformation;
    QImage image = stored.mirrored(t & T::TransformationMirror, t & T::TransformationFlip);
    if (t & T::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace fixtures
