#include "FileList.h"

#include "NameBytes.h"

namespace thumbrix::cli {

QStringList parseFileList(const QByteArray& bytes, char separator)
{
    QStringList paths;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf(separator, start);
        if (end < 0)
            end = bytes.size();
        if (end > start)
            paths << nameFromBytes(bytes.mid(start, end - start));
        start = end + 1;
    }
    return paths;
}

} // namespace thumbrix::cli
