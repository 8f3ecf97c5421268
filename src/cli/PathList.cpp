#include "PathList.h"

#include "host/FileName.h"
#include "host/PathSeparator.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace thumbrix::cli {

namespace {

constexpr char kSeparator = char(host::kPathSeparator.unicode());

std::uint32_t checkedSize(qsizetype size)
{
    if (std::uint64_t(size) >= std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    return std::uint32_t(size);
}

} // namespace

PathList::PathList(std::initializer_list<QString> paths)
{
    for (const QString& path : paths)
        append(path);
}

void PathList::append(const QString& path)
{
    const QByteArray bytes = host::fileNameToBytes(path);
    const qsizetype cut = bytes.lastIndexOf(kSeparator) + 1;
    const QByteArrayView name = QByteArrayView(bytes).sliced(cut);
    const std::uint32_t nameSize = checkedSize(name.size());
    const std::uint32_t folder = folderOf(QByteArrayView(bytes).first(cut));
    entries_.push_back({ addName(name), folder, nameSize });
}

std::uint32_t PathList::folderOf(QByteArrayView folder)
{
    // Only the folders past the part this path shares with the last one are looked up.
    const qsizetype same = std::mismatch(folder.begin(), folder.end(), lastFolder_.cbegin(), lastFolder_.cend()).first
        - folder.begin();
    while (!lastSteps_.empty() && lastSteps_.back().end > same)
        lastSteps_.pop_back();
    qsizetype start = lastSteps_.empty() ? 0 : lastSteps_.back().end;
    std::uint32_t parent = lastSteps_.empty() ? kNoFolder : lastSteps_.back().folder;
    lastFolder_.truncate(start);
    lastFolder_.append(folder.sliced(start));
    for (qsizetype end; start < folder.size(); start = end + 1) {
        end = folder.indexOf(kSeparator, start); // found: a folder ends with its separator
        parent = childOf(parent, folder.sliced(start, end - start));
        lastSteps_.push_back({ end + 1, parent });
    }
    return parent;
}

std::uint32_t PathList::childOf(std::uint32_t parent, QByteArrayView name)
{
    if ((folders_.size() + 1) * 4 > index_.size() * 3)
        growIndex();
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = hashOf(parent, name) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t known = index_[slot];
        if (known == kNoFolder) {
            const std::uint32_t nameSize = checkedSize(name.size());
            if (folders_.size() >= kNoFolder)
                throw std::bad_alloc();
            folders_.push_back({ addName(name), parent, nameSize });
            return index_[slot] = std::uint32_t(folders_.size() - 1);
        }
        const Folder& folder = folders_[known];
        if (folder.parent == parent && nameOf(folder.nameStart, folder.nameSize) == name)
            return known;
    }
}

std::uint64_t PathList::addName(QByteArrayView name)
{
    const std::uint64_t start = names_.size();
    names_.append(name.data(), std::size_t(name.size()));
    return start;
}

std::size_t PathList::hashOf(std::uint32_t parent, QByteArrayView name)
{
    // Mixed once more: the slot is taken from the low bits, and the names of siblings are often
    // alike but for their last characters.
    std::uint64_t h = qHashBits(name.data(), std::size_t(name.size()), parent);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return std::size_t(h);
}

void PathList::growIndex()
{
    std::vector<std::uint32_t> grown(std::max<std::size_t>(64, index_.size() * 2), kNoFolder);
    const std::size_t mask = grown.size() - 1;
    for (std::uint32_t k = 0; k < folders_.size(); ++k) {
        const Folder& folder = folders_[k];
        std::size_t slot = hashOf(folder.parent, nameOf(folder.nameStart, folder.nameSize)) & mask;
        while (grown[slot] != kNoFolder)
            slot = (slot + 1) & mask;
        grown[slot] = k;
    }
    index_ = std::move(grown);
}

QString PathList::at(std::size_t index) const
{
    const Entry& entry = entries_[index];
    qsizetype size = entry.nameSize;
    for (std::uint32_t k = entry.folder; k != kNoFolder; k = folders_[k].parent)
        size += qsizetype(folders_[k].nameSize) + 1;
    // Filled from its end, walking up from the last folder.
    QByteArray bytes(size, Qt::Uninitialized);
    char* end = bytes.data() + size;
    end -= entry.nameSize;
    std::memcpy(end, names_.data() + entry.nameStart, entry.nameSize);
    for (std::uint32_t k = entry.folder; k != kNoFolder; k = folders_[k].parent) {
        *--end = kSeparator;
        end -= folders_[k].nameSize;
        std::memcpy(end, names_.data() + folders_[k].nameStart, folders_[k].nameSize);
    }
    return host::fileNameFromBytes(bytes);
}

} // namespace thumbrix::cli
