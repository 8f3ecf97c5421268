#include "FolderWalk.h"

#include "PathInfo.h"

#include <algorithm>
#include <vector>

namespace thumbrix::cli {

namespace {

struct Walk {
    const std::function<void(const WalkedFile&)>& onFile;
    const std::function<void(const QString&, const QString&)>& onError;
    std::vector<FolderId> open; // the folders from the root down to the current one

    void visit(const QString& folder, const QString& relative)
    {
        const auto id = folderId(folder);
        if (!id)
            return onError(folder, QStringLiteral("it is no longer a folder"));
        if (std::find(open.begin(), open.end(), *id) != open.end())
            return; // a link back to a folder above: following it would never end
        const FolderEntries entries = listFolder(folder);
        if (!entries.error.isEmpty())
            return onError(folder, QStringLiteral("the folder cannot be read (%1)").arg(entries.error));

        open.push_back(*id);
        const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
        for (const QString& name : entries.names) {
            const QString path = prefix + name;
            switch (pathKind(path)) {
            case PathKind::Folder:
                visit(path, relative.isEmpty() ? name : relative + u'/' + name);
                break;
            case PathKind::File:
            case PathKind::Missing:
                onFile({ path, relative });
                break;
            case PathKind::Other:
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
