#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace thumbrix::picture {

/// A picture that another file holds inside it, read whole: RGB32, or ARGB32 (not
/// premultiplied) when it has transparent parts; a null image and the reason when it cannot be
/// read. Throws std::bad_alloc when memory runs short.
struct EmbeddedPicture {
    QImage image;
    QString error;
    QByteArray iccProfile; ///< the embedded picture's own colour profile; empty when none
};

/// The PNG file `png` (inside a BMP or an icon), by the PNG reader of the format table, within
/// the picture limits.
EmbeddedPicture decodeEmbeddedPng(const QByteArray& png);

/// The width and height a PNG's header states; an invalid size when it has none.
QSize pngHeaderSize(const QByteArray& png);

} // namespace thumbrix::picture
