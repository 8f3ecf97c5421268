/*
 * Turns a path into a source of picture rows. Qt's reader judges the format from the file's
 * content, the file is rewound, and the JPEG or BMP row source then takes ownership of it.
 * Anything else, or a check that fails, returns a result that was given no rows.
 */
#include "PictureRows.h"

#include "BmpRowSource.h"
#include "FileSystem.h"
#include "JpegEnd.h"
#include "JpegRowSource.h"
#include "StreamLimits.h"

#include <QImageReader>

namespace thumbrix::host {

PictureRows openPictureRows(const QString& path)
{
    PictureRows opened;
    if (pathKind(path) != PathKind::File)
        return opened;
    auto file = std::make_unique<QFile>();
    if (openForReading(*file, path))
        return opened;

    QByteArray format;
    {
        // The whole-picture reader's own judgement of the kind and of the turn upright.
        QImageReader reader(file.get());
        reader.setDecideFormatFromContent(true);
        format = reader.format();
        if (format == "jpeg")
            opened.transformation = reader.transformation();
    }
    // The reader above may have moved the position, and what follows has to start from the first
    // byte.
    if (!file->seek(0))
        return opened;
    if (format == "jpeg") {
        if (jpegHasEnd(*file) == false)
            return opened;
        auto jpeg = std::make_unique<JpegRowSource>(std::move(file));
        const QSize stored = jpeg->storedSize();
        if (!jpeg->ok() || !fitsStreamLimits(stored.width(), stored.height()))
            return opened;
        // Asked before the move below, which leaves `jpeg` null.
        opened.decoderMemory = jpeg->workingMemory();
        opened.rows = std::move(jpeg);
    } else if (format == "bmp") {
        opened.rows = BmpRowSource::open(std::move(file));
    }
    return opened;
}

} // namespace thumbrix::host
