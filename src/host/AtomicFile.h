#pragma once

#include "FileAttribute.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace thumbrix::host {

/// Writes the bytes to a temporary file beside `path` and puts it in place only once it is
/// complete, so the file is either the old one or the whole new one. A symbolic link at `path` is
/// replaced as rename replaces it: nothing changes where it points. A file that holds these
/// bytes already is left as it is, its modification time set to now. The attribute, if one is
/// named, arrives with the bytes (set on the new file before it is put in place, or on the file
/// left as it is), where the file system keeps attributes. The reason on failure.
/// The file a write replaces keeps its room on the disk until releaseReplacedFiles() (a few
/// thousand files at most; the rest are let go at once): freeing blocks is what makes replacing
/// a file slow, and many are freed faster together, after the writes, than one by one between them.
std::optional<QString> writeFileAtomically(
    const QString& path, const QByteArray& bytes, const FileAttribute& attribute = {});

/// What writeFileAtomically does before its first write into each folder, for a caller that
/// leaves a file there as it is: removes the temporary files that writers killed mid-write left
/// beside `path` (once per folder and process).
void removeLeftTemporaryFilesBeside(const QString& path);

/// Lets go of the files replaced so far, several at once; at the end of a batch.
void releaseReplacedFiles();

/// The name part that marks this program's temporary files (".NAME.<marker>RANDOM.tmp"), so that
/// a later run can tell them from other files when it clears those a killed run left.
inline constexpr char kTemporaryMarker[] = "thumbrix-";

} // namespace thumbrix::host
