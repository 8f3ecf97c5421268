#pragma once

#include "FolderTree.h"

#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QString>

#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace thumbrix::host {

// File-system calls for names that may keep bytes that are not UTF-8 (FileName.h): each takes
// the name's own bytes to the system, where Qt's file classes would encode the name as UTF-8.

enum class PathKind {
    Missing, ///< nothing of that name
    File,
    Folder,
    Other, ///< a device, a socket, ...
    Unknown, ///< the system would not tell (no access to the folder, ...); opening it says why
};

/// What the path names, following links.
PathKind pathKind(const QString& path);

/// Opens the file for reading; the reason when it cannot be opened.
std::optional<QString> openForReading(QFile& file, const QString& path);

/// A file opened for reading by openFileForReading.
struct OpenedFile {
    std::unique_ptr<QIODevice> device; ///< open for reading; null when it could not be opened or read
    QString openError; ///< why it cannot be opened
    QString readError; ///< why it cannot be read
};

/// Opens the file for reading; a regular file of at most `wholeUpTo` bytes is read whole with one
/// call and closed again, and the device is a buffer over its bytes: its readers look at its
/// start, its end and its header more than once, each a seek and a read from a file. Either
/// device is named (objectName) by the path, for a reader that looks beside the file.
OpenedFile openFileForReading(const QString& path, qint64 wholeUpTo);

/// The folder the program runs in.
QString currentFolder();

/// The path made absolute against the current folder, with "." and doubled separators taken out,
/// and each ".." resolved as the system resolves it: to the folder above the one the path
/// before it reaches through its links (on Windows, as text, as Windows does).
QString absolutePath(const QString& path);

/// The path with every link resolved, when it exists.
std::optional<QString> canonicalPath(const QString& path);

/// The path with its folder resolved (links, "." and "..", doubled separators) and its last
/// name appended as it stands, so that two spellings of a file meet even before it exists.
/// A folder that does not exist is cleaned as text.
QString resolvedFolderPath(const QString& path);

/// resolvedFolderPath and canonicalPath for many paths: each folder is asked of the system
/// once, and each path then takes one look at its last name (is it a link?).
class PathResolver {
public:
    QString resolvedFolderPath(const QString& path);
    std::optional<QString> canonicalPath(const QString& path);

private:
    /// The folder resolved with a separator at its end, where that is not the folder as written.
    std::optional<QString> resolvedElsewhere(const QString& folder);

    enum class Answer : std::uint8_t { NotAsked, AsWritten, Elsewhere };
    // As written, held as bytes: a run may meet a million folders of 4 KB each, and most of them
    // resolve to themselves.
    FolderTree folders_;
    std::vector<Answer> answers_; // by folders_' numbers
    QHash<std::uint32_t, QString> elsewhere_;
    // The last two folders asked and their numbers: a batch asks of a source's folder and of its
    // output's in turn.
    struct Recent {
        QString folder;
        std::uint32_t number = FolderTree::kNone;
    };
    std::array<Recent, 2> recent_;
};

/// A modification time, to the nanosecond where the file system keeps it.
struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    auto operator<=>(const FileTime&) const = default;
};

/// When the file (links followed) was last changed, when it exists.
std::optional<FileTime> modificationTime(const QString& path);

/// When the regular file of that name was last changed: none for a link, which is not followed,
/// and for anything else that is not a file.
std::optional<FileTime> regularFileModificationTime(const QString& path);

/// The names in a folder, without "." and "..", sorted by their bytes so that every run meets
/// them in the same order.
struct FolderEntries {
    std::vector<QString> names;
    /// What each name is, where the listing tells it without a look at the entry itself (not
    /// for links, nor on file systems that do not say): else empty, and pathKind tells.
    std::vector<std::optional<PathKind>> kinds;
    QString error; ///< why the folder cannot be read, else empty
};
FolderEntries listFolder(const QString& path);

/// Makes the folder and the missing folders above it; the reason when that fails.
std::optional<QString> makeFolders(const QString& path);

} // namespace thumbrix::host
