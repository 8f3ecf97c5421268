#pragma once

#include "NameTokens.h"
#include "settings/Settings.h"

#include <QString>

#include <optional>

namespace thumbrix {

/// The output file for an accepted source path: output folder + prefix part + base name +
/// suffix part + the extension of the settings' format (".bmp", ".png", ".jpg", ".webp", ".ico"). None for a
/// path that is not converted (no separator, no dot in the file name, another extension). The name parts are
/// expanded before the path is looked at, so the clock is read for a rejected path too.
std::optional<QString> outputPathFor(
    const QString& sourcePath, const Settings& settings, const host::Clock& clock, QChar separator);

/// Why the prefix or suffix can make no file name: it holds a folder separator ("/", or the
/// system's own) or a NUL character. None when both can.
std::optional<QString> refusedNameParts(const Settings& settings);

} // namespace thumbrix
