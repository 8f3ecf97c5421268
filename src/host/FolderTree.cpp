/*
 * Stores folder paths as a tree of numbered names and turns a path into its number and back. A
 * walk goes down the path one name at a time, looking up each parent and name in a hash index and,
 * when adding, appending those not found. It first reuses the steps remembered from the previous
 * walk, so lookups change state too. Numbers are positions in the folder list and stay valid as
 * the index grows.
 */
#include "FolderTree.h"

#include "PathSeparator.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace thumbrix::host {

namespace {

constexpr char kSeparator = char(host::kPathSeparator.unicode());

} // namespace

std::optional<std::uint32_t> FolderTree::walk(QByteArrayView folder, bool adding)
{
    // Only the folders past the part this one shares with the last one are looked up.
    const qsizetype same = std::mismatch(folder.begin(), folder.end(), lastFolder_.cbegin(), lastFolder_.cend()).first
        - folder.begin();
    // After "/a/b/" the steps end at 1, 3 and 5; "/a/c/" shares 3 bytes, so only the last step
    // goes and only "c" is looked up.
    while (!lastSteps_.empty() && lastSteps_.back().end > same)
        lastSteps_.pop_back();
    qsizetype start = lastSteps_.empty() ? 0 : lastSteps_.back().end;
    std::uint32_t parent = lastSteps_.empty() ? kNone : lastSteps_.back().folder;
    lastFolder_.truncate(start);
    for (qsizetype end; start < folder.size(); start = end + 1) {
        end = folder.indexOf(kSeparator, start); // found: a folder ends with its separator
        const auto child = childOf(parent, folder.sliced(start, end - start), adding);
        if (!child)
            return std::nullopt;
        parent = *child;
        lastSteps_.push_back({ end + 1, parent });
        // Bytes and steps grow together, so a walk that stops at an unknown name still leaves a
        // usable prefix.
        lastFolder_.append(folder.sliced(start, end + 1 - start));
    }
    return parent;
}

std::optional<std::uint32_t> FolderTree::childOf(std::uint32_t parent, QByteArrayView name, bool adding)
{
    // At most three quarters of the slots fill (48 of 64), so probing always meets a free slot and
    // ends.
    if (adding && (folders_.size() + 1) * 4 > index_.size() * 3)
        growIndex();
    if (index_.empty())
        return std::nullopt;
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = hashOf(parent, name) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t known = index_[slot];
        if (known == kNone) {
            if (!adding)
                return std::nullopt;
            // Sizes and numbers must fit 32 bits, and no folder may get kNone as its number.
            if (std::uint64_t(name.size()) >= kNone || folders_.size() >= kNone)
                throw std::bad_alloc();
            folders_.push_back({ names_.size(), parent, std::uint32_t(name.size()) });
            names_.append(name.data(), std::size_t(name.size()));
            return index_[slot] = std::uint32_t(folders_.size() - 1);
        }
        if (folders_[known].parent == parent && nameOf(known) == name)
            return known;
    }
}

std::size_t FolderTree::hashOf(std::uint32_t parent, QByteArrayView name)
{
    // Mixed once more: the slot is taken from the low bits, and the names of siblings are often
    // alike but for their last characters.
    std::uint64_t h = qHashBits(name.data(), std::size_t(name.size()), parent);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return std::size_t(h);
}

void FolderTree::growIndex()
{
    // Doubling from 64 keeps the size a power of two, which the masks need.
    std::vector<std::uint32_t> grown(std::max<std::size_t>(64, index_.size() * 2), kNone);
    const std::size_t mask = grown.size() - 1;
    for (std::uint32_t k = 0; k < folders_.size(); ++k) {
        std::size_t slot = hashOf(folders_[k].parent, nameOf(k)) & mask;
        while (grown[slot] != kNone)
            slot = (slot + 1) & mask;
        grown[slot] = k;
    }
    index_ = std::move(grown);
}

qsizetype FolderTree::pathSize(std::uint32_t folder) const
{
    qsizetype size = 0;
    // Each name counts one more byte for its separator: "/a/" is 1 + 2.
    for (std::uint32_t k = folder; k != kNone; k = folders_[k].parent)
        size += qsizetype(folders_[k].nameSize) + 1;
    return size;
}

void FolderTree::writePath(std::uint32_t folder, char* end) const
{
    // Parents are reached last, so the path is written backwards; pathSize bytes must be free
    // before the end.
    for (std::uint32_t k = folder; k != kNone; k = folders_[k].parent) {
        *--end = kSeparator;
        end -= folders_[k].nameSize;
        std::memcpy(end, names_.data() + folders_[k].nameStart, folders_[k].nameSize);
    }
}

} // namespace thumbrix::host
