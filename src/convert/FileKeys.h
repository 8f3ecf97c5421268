#pragma once

#include "Batch.h"

#include "host/FileSystem.h"

#include <QString>

#include <vector>

namespace thumbrix {

// The names under which a path's file is known: its folder resolved with the name as it stands
// (an output not yet written is known so), and with every link resolved when it exists; in one
// letter case where the folder's file system takes both cases for one name. Two paths name the
// same file when they share a key. Each folder is resolved once for all paths.
class FileKeys {
public:
    explicit FileKeys(const FoldsCase& foldsCase)
        : foldsCase_(foldsCase)
    {
    }

    std::vector<QString> operator()(const QString& path);

private:
    const FoldsCase& foldsCase_;
    host::PathResolver resolver_;
};

// The question asked once per folder for a whole batch: a folder that cannot tell yet (an empty
// output folder) is not asked again for each of its items.
FoldsCase oncePerFolder(const FoldsCase& foldsCase);

// The item with the names of its files, and their hashes, which tell most files apart at once.
BatchFeed::Keyed keyedItem(BatchItem item, FileKeys& fileKeys);

} // namespace thumbrix
