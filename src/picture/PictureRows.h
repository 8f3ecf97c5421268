#pragma once

#include "DecodePlan.h"
#include "RowSource.h"

#include <QIODevice>
#include <QImageIOHandler>
#include <QString>

#include <cstdint>
#include <memory>

namespace thumbrix::picture {

/// A picture file planned to be read row by row, when its reader hands out rows (a JPEG, an
/// uncompressed or RLE BMP, a PNG that is not interlaced, most TIFFs) within the stream limits.
struct PictureRows {
    // Declared in the order they depend on each other: the rows go first, the file last.
    std::unique_ptr<QIODevice> file;
    std::unique_ptr<PictureReader> reader;
    std::unique_ptr<RowSource> rows; ///< none: the picture is to be read whole
    QImageIOHandler::Transformations transformation; ///< what turns the stored picture upright
    std::int64_t decoderMemory = 0; ///< what the decoder takes for itself, in bytes
    QString colourNote; ///< why the embedded colour profile was ignored; empty when it was not
    QString refusal; ///< set when the file is of such a kind but larger than the stream limits
};

/// The rows of a plan made for rows, in sRGB through the picture's colour step; the plan is
/// spent when it had rows, and left to be read whole otherwise.
PictureRows rowsOf(DecodePlan& plan);

/// Plans the file for rows and takes them.
PictureRows openPictureRows(const QString& path);
PictureRows openPictureRows(std::unique_ptr<QIODevice> file);

} // namespace thumbrix::picture
