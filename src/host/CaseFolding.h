#pragma once

#include <QString>

namespace thumbrix::host {

/// Whether the folder's file system takes names that differ only in letter case for one name
/// (FAT and exFAT, as on memory cards; a case-insensitive folder on ext4 or f2fs). Asked of the
/// system, or seen from a name the folder holds, once per folder for the life of the program.
/// False, and asked again next time, while the folder is missing, or empty where the system does
/// not say.
bool foldsCase(const QString& folder);

} // namespace thumbrix::host
