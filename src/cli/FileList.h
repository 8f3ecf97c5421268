#pragma once

#include <QByteArray>
#include <QStringList>

namespace thumbrix::cli {

/// The paths of a --files-from list: entries end at `separator` ('\n', or '\0' for a list such
/// as find -print0 writes); the last may lack it, and empty entries are passed over.
QStringList parseFileList(const QByteArray& bytes, char separator);

} // namespace thumbrix::cli
