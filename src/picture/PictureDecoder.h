#pragma once

#include "DecodePlan.h"

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

namespace thumbrix::picture {

/// A picture read from a file, opaque (transparent parts lie over the background colour).
struct LoadedPicture {
    QImage image; ///< RGB32; smaller than fullSize when a reduced scale was allowed
    QSize fullSize; ///< the picture's size in pixels, upright
    QString error; ///< why nothing could be read; empty on success
    QString note = {}; ///< what a user should know of a picture that was read (an ignored profile)

    bool ok() const { return error.isEmpty(); }
};

/// Reads the picture as planned (a plan for Rows is not read here: its rows are), turned upright
/// by its orientation, its colours in sRGB; an icon gives its largest, then deepest, image. The
/// plan is spent. Throws std::bad_alloc when memory runs short.
LoadedPicture decodePlanned(DecodePlan& plan, QRgb background);

/// Plans and reads a picture file of any format read here (judged by its contents).
LoadedPicture loadPicture(const QString& path, QRgb background, const ReducedSize& reducedSize = {});

/// The same, for an open file (read as a stream, never whole) or a file's bytes in memory.
LoadedPicture decodePicture(QIODevice& file, QRgb background, const ReducedSize& reducedSize = {});
LoadedPicture decodePicture(const QByteArray& bytes, QRgb background, const ReducedSize& reducedSize = {});

} // namespace thumbrix::picture
