#pragma once

#include "convert/ConvertPicture.h"
#include "convert/OutputName.h"
#include "host/Clock.h"
#include "host/PathSeparator.h"

namespace thumbrix {

/// One path converted as a batch of one converts it, for tests and benchmarks: named by the
/// settings, then converted by convertFile. A path that is not converted changes nothing.
inline ConversionResult convertPicture(const QString& source, const Settings& settings,
    picture::PictureSurface& loadPic, picture::PictureSurface& view, const host::Clock& clock = host::systemClock,
    QChar separator = host::kPathSeparator)
{
    const auto output = outputPathFor(source, settings, clock, separator);
    if (!output)
        return { ConversionResult::Outcome::Ignored, source, {}, {} };
    return convertFile(source, *output, settings, loadPic, view);
}

} // namespace thumbrix
