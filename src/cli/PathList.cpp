/*
 * Splits each path after its last separator, keeps folder and last name apart as bytes, and joins
 * them again on request.
 */
#include "PathList.h"

#include "host/FileName.h"
#include "host/PathSeparator.h"

#include <cstring>
#include <limits>
#include <new>

namespace thumbrix::cli {

PathList::PathList(std::initializer_list<QString> paths)
{
    for (const QString& path : paths)
        append(path);
}

void PathList::append(const QString& path)
{
    const QByteArray bytes = host::fileNameToBytes(path);
    // With '/' as separator, "/a/b.png" cuts at 3 into "/a/" and "b.png"; without one,
    // lastIndexOf() gives -1, so the folder part is empty.
    const qsizetype cut = bytes.lastIndexOf(char(host::kPathSeparator.unicode())) + 1;
    const qsizetype nameSize = bytes.size() - cut;
    if (std::uint64_t(nameSize) > std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    const std::uint32_t folder = folders_.add(QByteArrayView(bytes).first(cut));
    // Taken before the append below, names_.size() is where this name will start.
    entries_.push_back({ names_.size(), folder, std::uint32_t(nameSize) });
    names_.append(bytes.constData() + cut, std::size_t(nameSize));
}

QString PathList::at(std::size_t index) const
{
    const Entry& entry = entries_[index];
    const qsizetype folderSize = folders_.pathSize(entry.folder);
    QByteArray bytes(folderSize + qsizetype(entry.nameSize), Qt::Uninitialized);
    // The pointer passed is the end of the folder part, where the last name begins.
    folders_.writePath(entry.folder, bytes.data() + folderSize);
    std::memcpy(bytes.data() + folderSize, names_.data() + entry.nameStart, entry.nameSize);
    return host::fileNameFromBytes(bytes);
}

} // namespace thumbrix::cli
