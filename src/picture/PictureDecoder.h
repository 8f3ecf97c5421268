#pragma once

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace thumbrix::picture {

/// A picture read from a file, opaque (transparent parts lie over the background colour).
struct LoadedPicture {
    QImage image; ///< RGB32; smaller than fullSize when a reduced scale was allowed
    QSize fullSize; ///< the picture's size in pixels, upright
    QString error; ///< why nothing could be read; empty on success
    QString note = {}; ///< what a user should know of a picture that was read (an ignored profile)

    bool ok() const { return error.isEmpty(); }
};

/// Given the picture's full upright size, the smallest size the decoder may deliver it at;
/// an empty function asks for the full size.
using ReducedSize = std::function<QSize(QSize fullSize)>;

/// Reads a picture file of any format read here (judged by its contents), turned upright by its
/// orientation, its colours in sRGB; an icon gives its largest, then deepest, image. Throws
/// std::bad_alloc when memory runs short.
LoadedPicture loadPicture(const QString& path, QRgb background, const ReducedSize& reducedSize = {});

/// The same, for an open file (read as a stream, never whole) or a file's bytes in memory.
LoadedPicture decodePicture(QIODevice& file, QRgb background, const ReducedSize& reducedSize = {});
LoadedPicture decodePicture(const QByteArray& bytes, QRgb background, const ReducedSize& reducedSize = {});

} // namespace thumbrix::picture
