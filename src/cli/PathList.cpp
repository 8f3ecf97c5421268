#include "PathList.h"

#include "host/FileName.h"
#include "host/PathSeparator.h"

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
    const qsizetype cut = bytes.lastIndexOf(char(host::kPathSeparator.unicode())) + 1;
    const qsizetype nameSize = bytes.size() - cut;
    if (std::uint64_t(nameSize) > std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    const std::uint32_t folder = folderOf(bytes.left(cut));
    entries_.push_back({ names_.size(), folder, std::uint32_t(nameSize) });
    names_.append(bytes.constData() + cut, std::size_t(nameSize));
}

std::uint32_t PathList::folderOf(QByteArray folder)
{
    if (!folders_.empty() && folders_[lastFolder_] == folder)
        return lastFolder_;
    const auto known = folderIndex_.constFind(folder);
    if (known != folderIndex_.cend())
        return lastFolder_ = *known;
    if (folders_.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    folder.squeeze();
    lastFolder_ = std::uint32_t(folders_.size());
    folders_.push_back(folder);
    folderIndex_.insert(folder, lastFolder_);
    return lastFolder_;
}

QString PathList::at(std::size_t index) const
{
    const Entry& entry = entries_[index];
    QByteArray bytes = folders_[entry.folder];
    bytes.append(names_.data() + entry.nameStart, qsizetype(entry.nameSize));
    return host::fileNameFromBytes(bytes);
}

} // namespace thumbrix::cli
