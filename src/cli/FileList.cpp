/*
 * Reads a list of paths whole into memory, then cuts it at a separator byte into names. A list
 * that cannot be opened, or fails partway, gives a reason and no paths.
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
        qsizetype end = bytes.indexOf(separator, start);
        if (end < 0)
            end = bytes.size();
        // A list made on Windows ends its lines with CR LF; a name that ends in CR comes with -0.
        qsizetype cut = end;
        // A last line without LF keeps its CR: "a\r\nb\r" gives "a" and "b\r". A line of CR LF
        // alone shrinks to nothing and is dropped below.
        if (separator == '\n' && end < bytes.size() && cut > start && bytes[cut - 1] == '\r')
            --cut;
        if (cut > start)
            paths << host::fileNameFromBytes(bytes.mid(start, cut - start));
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
    // Checked after readAll(), which returns only bytes: a read that broke off would otherwise
    // pass for a shorter list.
    if (file.error() != QFileDevice::NoError)
        return { {}, file.errorString() };
    return { parseFileList(bytes, separator), {} };
}

} // namespace thumbrix::cli
