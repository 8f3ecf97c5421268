#pragma once

#include "PictureReader.h"
#include "RowSource.h"

#include <QIODevice>
#include <QImageIOHandler>
#include <QString>

#include <cstdint>
#include <memory>

namespace thumbrix::picture {

/// A picture file opened to be read row by row, when it is of a kind that can be: a JPEG with
/// its end, an uncompressed or RLE BMP with all its rows, or a file whose reader hands out rows
/// (a PNG that is not interlaced, most TIFFs), within the stream limits.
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

/// Opens the file and reads its header. The rows come in sRGB, through the picture's colour step.
/// Every file it gives no rows for (another kind, damaged,
/// not there) goes to the whole-picture reader, which refuses it with its reason; one too large
/// is refused here, before any memory is taken for it.
PictureRows openPictureRows(const QString& path);

/// The same for an open device (a file, or bytes in memory).
PictureRows openPictureRows(std::unique_ptr<QIODevice> file);

} // namespace thumbrix::picture
