#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace thumbrix::cli {

/// Paths, in the order added, held as the bytes of their names in a tree of folders: each
/// folder once, as its parent and its own name, so that the part paths share is held once
/// however deep it goes. An entry takes some 16 bytes beside its last name, a folder new to the
/// list some 24 beside its own name; a list of strings takes twice each path's length and more.
class PathList {
public:
    PathList() = default;
    PathList(std::initializer_list<QString> paths);

    void append(const QString& path);
    PathList& operator<<(const QString& path)
    {
        append(path);
        return *this;
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    /// The path as it was added.
    QString at(std::size_t index) const;

private:
    static constexpr std::uint32_t kNoFolder = UINT32_MAX;

    std::uint32_t folderOf(QByteArrayView folder);
    std::uint32_t childOf(std::uint32_t parent, QByteArrayView name);
    std::uint64_t addName(QByteArrayView name);
    QByteArrayView nameOf(std::uint64_t start, std::uint32_t size) const
    {
        return { names_.data() + start, qsizetype(size) };
    }
    static std::size_t hashOf(std::uint32_t parent, QByteArrayView name);
    void growIndex();

    struct Entry {
        std::uint64_t nameStart; // in names_
        std::uint32_t folder; // in folders_, or kNoFolder
        std::uint32_t nameSize;
    };
    // A folder is its parent's path, its own name and a separator; the first of a path has no
    // parent, and its name is empty where the path begins with a separator.
    struct Folder {
        std::uint64_t nameStart;
        std::uint32_t parent;
        std::uint32_t nameSize;
    };
    std::vector<Entry> entries_;
    std::vector<Folder> folders_;
    std::string names_;
    std::vector<std::uint32_t> index_; // folders_ by parent and name, open addressing, kNoFolder free

    // The last entry's folder and the folders on its way, each with where it ends in those bytes:
    // a list mostly goes on in the same folder, or in one beside it.
    struct Step {
        qsizetype end; // after its separator
        std::uint32_t folder;
    };
    QByteArray lastFolder_;
    std::vector<Step> lastSteps_;
};

} // namespace thumbrix::cli
