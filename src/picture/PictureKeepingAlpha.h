#pragma once

#include "PictureDecoder.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace thumbrix::picture {

/// A picture read for an output that keeps transparency, in two parts that together hold it.
struct PictureWithAlpha {
    QImage overWhite; ///< exactly loadPicture's picture with a white background (RGB32)
    QImage alpha; ///< the alpha of each of its pixels as grey (RGB32); null when the file has none
    QSize fullSize; ///< the picture's size in pixels, upright
    QString error; ///< why nothing could be read; empty on success
    QString note = {};

    bool ok() const { return error.isEmpty(); }
};

/// decodePlanned with a white background, read the same way, and beside it the picture's alpha,
/// reduced and turned the same way. The plan is spent. Throws std::bad_alloc when memory runs
/// short.
PictureWithAlpha decodePlannedKeepingAlpha(DecodePlan& plan);

/// Plans and reads a picture file as loadPicture does, keeping its alpha beside it.
PictureWithAlpha loadPictureKeepingAlpha(const QString& path, const ReducedSize& reducedSize = {});

} // namespace thumbrix::picture
