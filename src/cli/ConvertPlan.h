#pragma once

#include "convert/Batch.h"
#include "settings/Settings.h"

#include <QStringList>

#include <cstddef>
#include <vector>

namespace thumbrix::cli {

/// What to convert, as the command line asks.
struct PlanRequest {
    QStringList paths; ///< absolute paths of files and folders, in the order given
    Settings settings;
    bool recursive = false; ///< walk the folders among the paths
    bool mirror = false; ///< FolderName is --out: made when missing, with walked subfolders below it
    bool update = false; ///< pass over the files of an output that is newer than each of them
};

/// The batch to run, and what was settled before it.
struct Plan {
    std::vector<BatchItem> items;
    QStringList passedOver; ///< "path: reason" for each argument that is not converted
    QStringList failures; ///< "path: reason" for each folder that could not be read or made
    std::size_t upToDate = 0; ///< files passed over by `update`
};

/// Names every file to convert, walking folders and making the mirrored output folders. A walked
/// file that is the output of another file of this run is no source: a second run would otherwise
/// convert the first run's outputs once more.
Plan planConversion(const PlanRequest& request, const host::Clock& clock = host::systemClock);

} // namespace thumbrix::cli
