#pragma once

#include <QByteArray>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

namespace thumbrix::cli {

/// What a path names, links followed; a dangling link is Missing.
enum class PathKind { Missing, File, Folder, Other };
PathKind pathKind(const QString& path);

/// A modification time, to the nanosecond where the file system keeps it.
struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    auto operator<=>(const FileTime&) const = default;
};
std::optional<FileTime> modificationTime(const QString& path);

/// The device and inode of a folder, links followed: two paths to one folder have the same.
struct FolderId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FolderId&) const = default;
};
std::optional<FolderId> folderId(const QString& path);

/// The names in a folder (no "." or ".."), sorted by their bytes so that every run sees the same
/// order; the reason when the folder cannot be read.
struct FolderEntries {
    std::vector<QString> names;
    QString error;
};
FolderEntries listFolder(const QString& path);

/// Makes the folder and any missing folders above it; the reason when that fails.
std::optional<QString> makeFolders(const QString& path);

/// The whole contents of a file, or of standard input for "-"; the reason when it cannot be read.
struct FileContents {
    QByteArray bytes;
    QString error;
};
FileContents readWholeFile(const QString& path);

/// The current folder, as an absolute path.
QString currentFolder();

/// The path taken from the current folder when it is relative, with "." and ".." steps and
/// doubled separators taken out.
QString absolutePath(const QString& path);

} // namespace thumbrix::cli
