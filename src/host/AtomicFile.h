#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace thumbrix::host {

/// Writes the bytes to a temporary file beside `path` and puts it in place only once it is
/// complete, so the file is either the old one or the whole new one. A file that holds these
/// bytes already is left as it is, its modification time set to now. The reason on failure.
/// The file a write replaces keeps its room on the disk until releaseReplacedFiles() (a few
/// thousand files at most; the rest are let go at once): freeing blocks is what makes replacing
/// a file slow, and many are freed faster together, after the writes, than one by one between them.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes);

/// Lets go of the files replaced so far, several at once; at the end of a batch.
void releaseReplacedFiles();

/// The name part that marks this program's temporary files (".NAME.<marker>RANDOM.tmp"), so that
/// a later run can tell them from other files when it clears those a killed run left.
inline constexpr char kTemporaryMarker[] = "thumbrix-";

} // namespace thumbrix::host
