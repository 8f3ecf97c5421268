#pragma once

#include "settings/Settings.h"

#include <QString>
#include <QStringList>

namespace thumbrix {

/// The command line of thumbrix-convert, read.
struct ParsedOptions {
    Settings settings; ///< from the settings file, with this run's overrides
    QStringList files;
    int jobs = 1; ///< conversions at once
    int exitCode = -1; ///< -1 to go on and convert; otherwise exit at once with it
    QString message; ///< help text or the usage error
};

ParsedOptions parseConvertOptions(const QStringList& arguments);

} // namespace thumbrix
