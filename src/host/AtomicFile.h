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
/// The file a write replaces is let go a little later, with a group of others, on a thread of
/// its own: freeing blocks is what makes replacing a file slow, and many are freed faster
/// together, off the writers' path, than one by one between the writes. A write that finds the
/// disk full lets go of every file held at once and is tried again.
std::optional<QString> writeFileAtomically(
    const QString& path, const QByteArray& bytes, const FileAttribute& attribute = {});

/// What writeFileAtomically does before its first write into each folder, for a caller that
/// leaves a file there as it is: removes the temporary files that writers killed mid-write left
/// beside `path` (once per folder and process).
void removeLeftTemporaryFilesBeside(const QString& path);

/// Before the threads of a batch start: makes room in the process for the replaced files that
/// writes will hold, so that none has to be made while they run. Cheapest while the process has
/// one thread, at its start: making the room once threads share it waits for every CPU to pass a
/// quiet state, tens of milliseconds on a busy machine. Once made, it is not made again.
void prepareToReplaceFiles();

/// Lets go of the files replaced so far, and returns once their room is given back; at the end
/// of a batch.
void releaseReplacedFiles();

/// The name part that marks this program's temporary files (".NAME.<marker>RANDOM.tmp"), so that
/// a later run can tell them from other files when it clears those a killed run left.
inline constexpr char kTemporaryMarker[] = "thumbrix-";

} // namespace thumbrix::host
