#pragma once

#include "convert/Batch.h"
#include "settings/Settings.h"

#include <QStringList>

#include <cstddef>
#include <functional>

namespace thumbrix::cli {

/// What to convert, as the command line asks.
struct PlanRequest {
    QStringList paths; ///< absolute paths of files and folders, in the order given
    Settings settings;
    bool recursive = false; ///< walk the folders among the paths
    bool mirror = false; ///< FolderName is --out: made when missing, with walked subfolders below it
    bool update = false; ///< pass over the files of an output that is newer than each of them
    std::size_t named = 0; ///< how many of the first paths the command line named (the rest came from lists)
    std::function<void(std::size_t found)> onFound; ///< as a walk meets files: how many so far
    /// A test seam: hand no item on before every path is planned, as a plan made whole would.
    bool wholeFirst = false;
};

/// Where a plan's results go, on the planning thread, as each is settled.
struct PlanOutput {
    std::function<void(BatchItem item)> item; ///< the next item to convert, in order
    /// "path: reason", an argument not converted; `named` for one the command line named itself
    std::function<void(const QString& line, bool named)> passedOver;
    std::function<void(const QString& line)> failure; ///< "path: reason", a folder not read or made
};

/// Names every file to convert, walking folders and making the mirrored output folders, and
/// hands each item on once nothing that comes after it can change what becomes of it: items
/// leave before a long walk or list has ended. A walked file that is the output of another file
/// of this run is no source: a second run would otherwise convert the first run's outputs once
/// more. Gives the number of files passed over by `update`.
std::size_t planConversion(
    const PlanRequest& request, const PlanOutput& output, const host::Clock& clock = host::systemClock);

} // namespace thumbrix::cli
