/*
 * Gives files comparable names, so that two spellings of one path can be matched when items are
 * put in order. keyedItem asks FileKeys for the names of the source and the output and hashes the
 * finished keys; oncePerFolder wraps the question about letter case with a memory of its answers.
 */
#include "FileKeys.h"

#include "host/CaseFolding.h"
#include "host/FileName.h"
#include "host/FolderTree.h"
#include "host/PathSeparator.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

namespace thumbrix {

std::vector<QString> FileKeys::operator()(const QString& path)
{
    std::vector<QString> keys { resolver_.resolvedFolderPath(path) };
    if (const auto canonical = resolver_.canonicalPath(path); canonical && *canonical != keys.front())
        keys.push_back(*canonical);
    for (QString& key : keys) {
        // The folder is the key up to its last separator, but at least one character: with "/" as
        // separator, "/a.jpg" gives "/" rather than nothing.
        if (foldsCase_(key.left(std::max<qsizetype>(key.lastIndexOf(host::kPathSeparator), 1))))
            key = key.toCaseFolded();
    }
    return keys;
}

FoldsCase oncePerFolder(const FoldsCase& foldsCase)
{
    // Held as bytes, each folder once: a batch may write into a million folders of 4 KB each.
    auto known = std::make_shared<host::ByFolder<std::optional<bool>>>();
    // The memory is held by a shared pointer, so copies of the returned function use the same
    // answers.
    return [known, foldsCase](const QString& folder) {
        QByteArray bytes = host::fileNameToBytes(folder);
        // "/out" and "/out/" thus share one entry.
        if (!bytes.endsWith(char(host::kPathSeparator.unicode())))
            bytes += char(host::kPathSeparator.unicode());
        std::optional<bool>& folds = (*known)[bytes];
        if (!folds)
            folds = foldsCase(folder);
        return *folds;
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
