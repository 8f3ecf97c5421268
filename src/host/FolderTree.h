#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace thumbrix::host {

/// Folders as the bytes of their names, each held once as its parent and its own name, and
/// known by a number: the part that folders share is held once however deep it goes. A folder
/// takes some 24 bytes beside its own name.
class FolderTree {
public:
    /// The folder of no bytes: of a path without a separator.
    static constexpr std::uint32_t kNone = UINT32_MAX;

    /// The number of the folder (its bytes end with a separator, or are none), added when new.
    std::uint32_t add(QByteArrayView folder) { return *walk(folder, true); }
    /// The number of a folder added before.
    std::optional<std::uint32_t> find(QByteArrayView folder) { return walk(folder, false); }

    std::size_t size() const { return folders_.size(); }
    /// How many bytes the folder's path has.
    qsizetype pathSize(std::uint32_t folder) const;
    /// Writes the folder's path to end just before `end`.
    void writePath(std::uint32_t folder, char* end) const;

private:
    std::optional<std::uint32_t> walk(QByteArrayView folder, bool adding);
    std::optional<std::uint32_t> childOf(std::uint32_t parent, QByteArrayView name, bool adding);
    QByteArrayView nameOf(std::uint32_t folder) const
    {
        return { names_.data() + folders_[folder].nameStart, qsizetype(folders_[folder].nameSize) };
    }
    static std::size_t hashOf(std::uint32_t parent, QByteArrayView name);
    void growIndex();

    // A folder is its parent's path, its own name and a separator; the first of a path has no
    // parent, and its name is empty where the path begins with a separator.
    struct Folder {
        std::uint64_t nameStart; // in names_
        std::uint32_t parent;
        std::uint32_t nameSize;
    };
    std::vector<Folder> folders_;
    std::string names_;
    std::vector<std::uint32_t> index_; // folders_ by parent and name, open addressing, kNone free

    // The folder last walked and the folders on its way, each with where it ends in those bytes:
    // a list mostly goes on in the same folder, or in one beside it.
    struct Step {
        qsizetype end; // after its separator
        std::uint32_t folder;
    };
    QByteArray lastFolder_;
    std::vector<Step> lastSteps_;
};

/// A value for each folder, the folders held in a tree as above; a value is made with its folder.
template <typename T>
class ByFolder {
public:
    T& operator[](QByteArrayView folder)
    {
        const std::uint32_t number = folders_.add(folder);
        if (number >= values_.size())
            values_.resize(folders_.size());
        return values_[number];
    }

    const T* find(QByteArrayView folder)
    {
        const auto number = folders_.find(folder);
        return number ? &values_[*number] : nullptr;
    }

private:
    FolderTree folders_;
    std::vector<T> values_; // by folders_' numbers
};

} // namespace thumbrix::host
