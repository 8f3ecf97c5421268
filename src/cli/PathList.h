#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace thumbrix::cli {

/// Paths, in the order added, held as the bytes of their names: each folder once, however many
/// paths it leads, and each last name once in one buffer. A million paths of a thousand folders
/// take some 16 bytes each beside their last names, where a list of strings takes twice their
/// length and some 50 bytes more, whatever folders they share.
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
    std::uint32_t folderOf(QByteArray folder);

    struct Entry {
        std::uint64_t nameStart; // in names_
        std::uint32_t folder; // in folders_
        std::uint32_t nameSize;
    };
    std::vector<Entry> entries_;
    std::string names_;
    std::vector<QByteArray> folders_; // with their last separator
    QHash<QByteArray, std::uint32_t> folderIndex_; // sharing folders_' bytes
    std::uint32_t lastFolder_ = 0; // a list is mostly in the order of its folders
};

} // namespace thumbrix::cli
