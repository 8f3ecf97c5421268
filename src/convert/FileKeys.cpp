#include "FileKeys.h"

#include "host/CaseFolding.h"
#include "host/FileName.h"
#include "host/FolderTree.h"
#include "host/PathSeparator.h"

#include <algorithm>
#include <cstdint>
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
    // Held as bytes, each folder once: a batch may write into a million folders of 4 KB each.
    struct Answers {
        host::FolderTree folders;
        std::vector<std::int8_t> folds; // by the folders' numbers; -1 not asked
    };
    auto known = std::make_shared<Answers>();
    return [known, foldsCase](const QString& folder) {
        QByteArray bytes = host::fileNameToBytes(folder);
        if (!bytes.endsWith(char(host::kPathSeparator.unicode())))
            bytes += char(host::kPathSeparator.unicode());
        const std::uint32_t number = known->folders.add(bytes);
        if (number >= known->folds.size())
            known->folds.resize(known->folders.size(), -1);
        if (known->folds[number] < 0)
            known->folds[number] = foldsCase(folder) ? 1 : 0;
        return known->folds[number] == 1;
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
