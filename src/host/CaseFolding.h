#pragma once

#include <QString>

namespace thumbrix::host {

/// Whether the folder's file system takes names that differ only in letter case for one name
/// (FAT and exFAT, as on memory cards, in the kernel or through FUSE; a case-insensitive folder
/// on ext4 or f2fs). Asked of the system, or seen from a name the folder holds (or its own name),
/// once per folder for the life of the program. False, and asked again next time, while the
/// folder is missing, or where the system does not say and no name with letters tells.
bool foldsCase(const QString& folder);

} // namespace thumbrix::host
