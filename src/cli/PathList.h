#pragma once

#include "host/FolderTree.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace thumbrix::cli {

/// Paths, in the order added, held as the bytes of their names: their folders in a tree, each
/// once, and each last name in one buffer. An entry takes some 16 bytes beside its last name, a
/// folder new to the list some 24 beside its own name; a list of strings takes twice each
/// path's length and more.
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
    struct Entry {
        std::uint64_t nameStart; // in names_
        std::uint32_t folder; // in folders_
        std::uint32_t nameSize;
    };
    std::vector<Entry> entries_;
    std::string names_;
    host::FolderTree folders_;
};

} // namespace thumbrix::cli
