/*
 * Splits a list of paths at a separator byte, after reading the whole list into memory from a file
 * or standard input.
 */
#include "FileList.h"

#include "host/FileName.h"
#include "host/FileSystem.h"

#include <QFile>

#include <cstdio>

namespace thumbrix::cli {

QStringList parseFileList(const QByteArray& bytes, char separator)
{
    QStringList paths;
    qsizetype start = 0;
    while (start < bytes.size()) {
        // With '\n', "a\n\nb" gives "a" and "b": the empty range at 2 is skipped, and the missing
        // last separator is taken as the size, 4.
        qsizetype end = bytes.indexOf(separator, start);
        if (end < 0)
            end = bytes.size();
        if (end > start)
            paths << host::fileNameFromBytes(bytes.mid(start, end - start));
        start = end + 1;
    }
    return paths;
}

FileList readFileList(const QString& path, char separator)
{
    QFile file;
    if (path == u"-") {
        if (!file.open(stdin, QIODevice::ReadOnly))
            return { {}, file.errorString() };
    } else if (const auto error = host::openForReading(file, path)) {
        return { {}, *error };
    }
    const QByteArray bytes = file.readAll();
    // readAll reports no failure itself, so the error is checked afterwards and a partly read list
    // is dropped.
    if (file.error() != QFileDevice::NoError)
        return { {}, file.errorString() };
    return { parseFileList(bytes, separator), {} };
}

} // namespace thumbrix::cli
