#include "FileList.h"

#include "host/FileName.h"
#include "host/FileSystem.h"

#include <QFile>

#include <cstdio>

namespace thumbrix::cli {

namespace {

constexpr qint64 kPiece = qint64(1) << 20;

void addEntry(const QByteArray& entry, PathList& paths)
{
    if (!entry.isEmpty())
        paths.append(host::absolutePath(host::fileNameFromBytes(entry)));
}

} // namespace

std::optional<QString> readFileList(const QString& path, char separator, PathList& paths)
{
    QFile file;
    if (path == u"-") {
        if (!file.open(stdin, QIODevice::ReadOnly))
            return file.errorString();
    } else if (const auto error = host::openForReading(file, path)) {
        return *error;
    }
    QByteArray piece(kPiece, Qt::Uninitialized);
    QByteArray entry; // its bytes so far: an entry may span two pieces
    for (;;) {
        const qint64 got = file.read(piece.data(), kPiece);
        if (got < 0 || file.error() != QFileDevice::NoError)
            return file.errorString();
        if (got == 0)
            break;
        const QByteArrayView read(piece.constData(), got);
        qsizetype start = 0;
        for (qsizetype end; (end = read.indexOf(separator, start)) >= 0; start = end + 1) {
            entry.append(read.sliced(start, end - start));
            // A list made on Windows ends its lines with CR LF; a name that ends in CR comes with -0.
            if (separator == '\n' && entry.endsWith('\r'))
                entry.chop(1);
            addEntry(entry, paths);
            entry.clear();
        }
        entry.append(read.sliced(start));
    }
    addEntry(entry, paths);
    return std::nullopt;
}

} // namespace thumbrix::cli
