/*
 * Turns one picture file into one output file. GetPicture works out the output path and ends with
 * Ignored when there is none; otherwise convertFile loads the source into loadPic, has it resized
 * into view and saves what view then holds. A step that fails ends the conversion with a Failed
 * result, so nothing is saved unless loading and resizing have succeeded.
 */
#include "GetPicture.h"

#include "OutputName.h"
#include "host/BmpWriter.h"
#include "host/FileName.h"
#include "host/PictureDecoder.h"
#include "host/PictureLimits.h"
#include "resample/FitSize.h"
#include "resample/SizeChange.h"

#include <algorithm>
#include <new>

namespace thumbrix {

ConversionResult GetPicture(const QString& lFileName, const Settings& settings, host::PictureSurface& loadPic,
    host::PictureSurface& view, const host::Clock& clock, QChar separator)
{
    const auto output = outputPathFor(lFileName, settings, clock, separator);
    if (!output)
        return { ConversionResult::Outcome::Ignored, lFileName, {}, {} };
    return convertFile(lFileName, *output, settings, loadPic, view);
}

namespace {

ConversionResult outOfMemory(const QString& source, const QString& output)
{
    // A huge file or picture among many at once: this one fails, the rest go on.
    return { ConversionResult::Outcome::Failed, source, output,
        QStringLiteral("there is not enough memory to convert it") };
}

ConversionResult convertOrThrow(const QString& source, const QString& output, const Settings& settings,
    host::PictureSurface& loadPic, host::PictureSurface& view)
{
    using Outcome = ConversionResult::Outcome;
    // Only a hand-edited settings file can ask for more; refused before any memory is taken.
    if (!host::fitsPictureLimits(std::max(settings.Width, 1), std::max(settings.Height, 1)))
        return { Outcome::Failed, source, output,
            QStringLiteral("the target size of %1 × %2 pixels is larger than a picture may be")
                .arg(settings.Width)
                .arg(settings.Height) };

    // The plain stretch never needs more than twice the output's pixels in each direction.
    host::ReducedSize reduced;
    // With any other Commit, reduced stays empty and asks for no smaller size. For a fit of 160 ×
    // 120 the function gives 320 × 240.
    if (settings.Commit == 0) {
        reduced = [&settings](QSize full) {
            const FittedSize fit = FitSize(settings, float(full.width()), float(full.height()));
            return QSize(2 * fit.tw, 2 * fit.th);
        };
    }
    host::LoadedPicture picture = host::LoadPicture(source, loadPic.background(), reduced);
    if (!picture.ok())
        return { Outcome::Failed, source, output, picture.error };
    // The full size goes along because the image itself may have been read reduced.
    loadPic.setPicture(std::move(picture.image), picture.fullSize);

    // A false result is reported as a lack of memory, the same as a bad_alloc.
    if (!SizeChange(settings, loadPic, view))
        return outOfMemory(source, output);

    if (const auto error = host::SavePicture(view.image(), output))
        return { Outcome::Failed, source, output,
            QStringLiteral("cannot write %1: %2").arg(host::displayFileName(output), *error) };
    // Reached only once the file is saved, so after a failed write the view is not refreshed here.
    view.refresh();
    return { Outcome::Converted, source, output, {} };
}

} // namespace

ConversionResult convertFile(const QString& source, const QString& output, const Settings& settings,
    host::PictureSurface& loadPic, host::PictureSurface& view)
{
    // Only bad_alloc becomes a result here; another exception would go on to the caller.
    try {
        return convertOrThrow(source, output, settings, loadPic, view);
    } catch (const std::bad_alloc&) {
        return outOfMemory(source, output);
    }
}

QString describeFailure(const ConversionResult& result)
{
    return host::displayFileName(result.source) + QStringLiteral(": ") + result.error;
}

} // namespace thumbrix
