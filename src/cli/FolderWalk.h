#pragma once

#include <QString>

#include <functional>

namespace thumbrix::cli {

/// A file met in a walk, and the path of its folder below the walked folder ("" for the
/// walked folder itself, else like "sub/deeper").
struct WalkedFile {
    QString path;
    QString relativeFolder;
};

/// Hands every file below `root` to `onFile`, in the sorted order of the names in each folder,
/// descending into a subfolder where its name comes. Links are followed, but never into a
/// folder that is already open above, so a link loop ends. Entries that are neither files nor
/// folders (pipes, devices) are passed over; a dangling link, or an entry the system tells
/// nothing of, counts as a file, so that its conversion reports why it cannot be read. A folder that cannot
/// be read goes to `onError` with the reason.
void walkFolder(const QString& root, const std::function<void(const WalkedFile&)>& onFile,
    const std::function<void(const QString& folder, const QString& reason)>& onError);

} // namespace thumbrix::cli
