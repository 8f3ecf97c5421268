#pragma once

#include "settings/Settings.h"

#include <QString>
#include <QStringList>

namespace thumbrix {

/// The command line of thumbrix-convert, read.
struct ParsedOptions {
    Settings settings; ///< from the settings file, with this run's overrides
    QStringList files; ///< the paths on the command line, as given
    QStringList fileLists; ///< --files-from lists, "-" for standard input
    char listSeparator = '\n'; ///< '\0' with --null
    bool recursive = false;
    bool mirror = false; ///< --out given: walked folders are laid out again below it
    bool update = false;
    bool quiet = false;
    int jobs = 1; ///< conversions at once
    int exitCode = -1; ///< -1 to go on and convert; otherwise exit at once with it
    QString message; ///< help text or the usage error
};

/// Reads the arguments (the program's name first) and the settings file they name.
ParsedOptions parseConvertOptions(const QStringList& arguments);

} // namespace thumbrix
