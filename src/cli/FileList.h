#pragma once

#include "PathList.h"

#include <QString>

#include <optional>

namespace thumbrix::cli {

/// Adds the paths of a --files-from list, in the file or on standard input for "-", to `paths`,
/// each made absolute: entries end at `separator` ('\n', or '\0' for a list such as find -print0
/// writes); the last may lack it, and empty entries are passed over. A CR before a line's LF is no
/// part of the name (a list made on Windows). The list is read a piece at a time, so that only its
/// paths are held, not its text as well. Gives why the list cannot be read, if it cannot.
std::optional<QString> readFileList(const QString& path, char separator, PathList& paths);

} // namespace thumbrix::cli
