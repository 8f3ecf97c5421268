#pragma once

#include <QByteArray>
#include <QStringList>

namespace thumbrix::cli {

/// The paths of a --files-from list: entries end at `separator` ('\n', or '\0' for a list such
/// as find -print0 writes); the last may lack it, and empty entries are passed over. A CR before
/// a line's LF is no part of the name (a list made on Windows).
QStringList parseFileList(const QByteArray& bytes, char separator);

/// The paths of the list in the file, or on standard input for "-".
struct FileList {
    QStringList paths;
    QString error; ///< why the list cannot be read, else empty
};
FileList readFileList(const QString& path, char separator);

} // namespace thumbrix::cli
