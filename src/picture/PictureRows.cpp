/*
 * Opens a picture as a stream of rows coloured to sRGB, or returns a PictureRows whose rows are
 * null, which sends the caller to whole-picture reading. The path overload only opens the device;
 * the device overload first tries the readers chosen by leading bytes, then JPEG. Both routes
 * check the stream limits before handing rows on, and both end in the same colour step.
 */
#include "PictureRows.h"

#include "ColourProfile.h"
#include "host/FileSystem.h"
#include "JpegEnd.h"
#include "JpegRowSource.h"
#include "StreamLimits.h"

#include <QImageReader>

namespace thumbrix::picture {

namespace {

// The colour step, once for every reader, before the rows leave here.
void colourRows(PictureRows& opened, const QByteArray& iccProfile, ColourModel model)
{
    const ColourStep colour = colourStepFor(iccProfile, model);
    opened.rows = colouredRows(std::move(opened.rows), colour);
    opened.colourNote = colour.note;
}

} // namespace

PictureRows openPictureRows(const QString& path)
{
    if (host::pathKind(path) != host::PathKind::File)
        return {};
    host::OpenedFile file = host::openFileForReading(path, kReadWholeBytes);
    if (!file.device)
        return {}; // the whole-picture reader says why
    return openPictureRows(std::move(file.device));
}

PictureRows openPictureRows(std::unique_ptr<QIODevice> file)
{
    PictureRows opened;
    // peek leaves the read position where it was, so the reader still opens the file at its start.
    if (const PictureFormat* known = formatOf(file->peek(kFormatHeadBytes))) {
        std::unique_ptr<PictureReader> reader = known->open(*file);
        if (!reader->error().isEmpty())
            return opened; // the whole-picture reader refuses it with the reason
        const QSize stored = reader->storedSize();
        if (!fitsStreamLimits(stored.width(), stored.height())) {
            // A refusal tells this case apart from plain null rows.
            opened.refusal = beyondStreamLimits(stored.width(), stored.height());
            return opened;
        }
        opened.rows = reader->takeRows();
        if (!opened.rows)
            return opened;
        opened.transformation = reader->transformation();
        opened.decoderMemory = reader->workingMemory();
        colourRows(opened, reader->iccProfile(), reader->colourModel());
        // The rows may still draw on the reader, and the reader on the file, so both are kept.
        // Moving the pointers leaves the objects in place, so the reference given to open stays
        // valid.
        opened.reader = std::move(reader);
        opened.file = std::move(file);
        return opened;
    }
    QByteArray format;
    {
        // The whole-picture reader's own judgement of the kind and of the turn upright.
        QImageReader reader(file.get());
        reader.setDecideFormatFromContent(true);
        format = reader.format();
        if (format == "jpeg")
            opened.transformation = reader.transformation();
    }
    // Probing the format may have moved the position, and what follows needs the file from its
    // first byte.
    if (!file->seek(0))
        return opened;
    if (format == "jpeg") {
        if (jpegHasEnd(*file) == false)
            return opened;
        // The row source takes over the file here, so opened.file stays null for a JPEG.
        auto jpeg = std::make_unique<JpegRowSource>(std::move(file));
        const QSize stored = jpeg->storedSize();
        if (!jpeg->ok())
            return opened;
        if (!fitsStreamLimits(stored.width(), stored.height())) {
            opened.refusal = beyondStreamLimits(stored.width(), stored.height());
            return opened;
        }
        opened.decoderMemory = jpeg->workingMemory();
        // Profile and model are fetched first because jpeg is null once it has been moved into
        // rows.
        const QByteArray profile = jpeg->iccProfile();
        const ColourModel model = jpeg->colourModel();
        opened.rows = std::move(jpeg);
        colourRows(opened, profile, model);
    }
    return opened;
}

} // namespace thumbrix::picture
