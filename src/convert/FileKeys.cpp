#include "FileKeys.h"

#include "host/CaseFolding.h"

#include <algorithm>
#include <map>
#include <memory>

namespace thumbrix {

std::vector<QString> FileKeys::operator()(const QString& path)
{
    std::vector<QString> keys { resolver_.resolvedFolderPath(path) };
    if (const auto canonical = resolver_.canonicalPath(path); canonical && *canonical != keys.front())
        keys.push_back(*canonical);
    for (QString& key : keys) {
        if (foldsCase_(key.left(std::max<qsizetype>(key.lastIndexOf(host::kPathSeparator), 1))))
            key = key.toCaseFolded();
    }
    return keys;
}

FoldsCase oncePerFolder(const FoldsCase& foldsCase)
{
    auto known = std::make_shared<std::map<QString, bool>>();
    return [known, foldsCase](const QString& folder) {
        const auto [answer, isNew] = known->try_emplace(folder);
        if (isNew)
            answer->second = foldsCase(folder);
        return answer->second;
    };
}

BatchFeed::Keyed keyedItem(BatchItem item, FileKeys& fileKeys)
{
    BatchFeed::Keyed k { std::move(item), {}, {}, {}, {} };
    if (k.item.output.isEmpty())
        return k; // ignored paths read and write nothing
    k.sourceKeys = fileKeys(k.item.source);
    k.outputKeys = fileKeys(k.item.output);
    for (const QString& key : k.sourceKeys)
        k.sourceHashes.push_back(qHash(key));
    for (const QString& key : k.outputKeys)
        k.outputHashes.push_back(qHash(key));
    return k;
}

} // namespace thumbrix
