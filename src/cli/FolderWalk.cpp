/*
 * Walks a folder tree depth first, calling back for files and unreadable folders as it meets them.
 * Each level of recursion checks its resolved folder against those open above it, lists the
 * folder, then handles its names in the order listed. An error ends only the folder it concerns,
 * and the walk goes on with the next name.
 */
#include "FolderWalk.h"

#include "host/FileSystem.h"

#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace thumbrix::cli {

namespace {

struct Walk {
    const std::function<void(const WalkedFile&)>& onFile;
    const std::function<void(const QString&, const QString&)>& onError;
    std::vector<QString> open; // the resolved folders from the root down to the current one

    void visit(const QString& folder, const QString& relative)
    {
        const auto resolved = host::canonicalPath(folder);
        if (!resolved)
            return onError(folder, QCoreApplication::translate("cli", "the folder cannot be found"));
        // Only the folders open above are compared, so a folder reached by two links side by side
        // is walked twice.
        if (std::find(open.begin(), open.end(), *resolved) != open.end())
            return; // a link back to a folder above: following it would never end
        const host::FolderEntries entries = host::listFolder(folder);
        if (!entries.error.isEmpty())
            return onError(folder,
                QCoreApplication::translate("cli", "the folder cannot be read (%1)").arg(entries.error));

        // Pushed only after the early returns, so that each push meets its pop below.
        open.push_back(*resolved);
        // A root of "/" already ends in the separator and gives "/name", not "//name".
        const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
        for (std::size_t i = 0; i < entries.names.size(); ++i) {
            const QString& name = entries.names[i];
            const QString path = prefix + name;
            // The list of kinds may be shorter than the names or have gaps; only then is the
            // system asked about the path itself.
            const auto listed = i < entries.kinds.size() ? entries.kinds[i] : std::nullopt;
            switch (listed ? *listed : host::pathKind(path)) {
            case host::PathKind::Folder:
                visit(path, relative.isEmpty() ? name : relative + u'/' + name);
                break;
            case host::PathKind::File:
            case host::PathKind::Missing:
            case host::PathKind::Unknown:
                onFile({ path, relative });
                break;
            case host::PathKind::Other:
                break;
            }
        }
        open.pop_back();
    }
};

} // namespace

void walkFolder(const QString& root, const std::function<void(const WalkedFile&)>& onFile,
    const std::function<void(const QString&, const QString&)>& onError)
{
    Walk { onFile, onError, {} }.visit(root, QString());
}

} // namespace thumbrix::cli
