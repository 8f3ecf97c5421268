#pragma once

#include <QString>

namespace thumbrix::host {

/// The folder that holds the running executable, in native separators, with no trailing
/// separator except at the root.
QString applicationFolder();

/// Where the settings file named `fileName` is kept and saved: beside the executable when it can
/// be replaced there (the folder writable, and the file writable or absent) and is not one of the
/// system's own folders (under /usr), else in the user's configuration folder (an installed
/// copy, or a file the user may not change).
QString keptSettingsFile(const QString& appFolder, const QString& fileName);

/// The folder that outputs go to until the user chooses one (FolderName's default): the program's
/// own folder for a copy of its own; for a copy installed among the system's programs (under
/// /usr), whose folder is no place for a user's files, the user's pictures folder as the desktop
/// names it, else the home folder.
QString firstOutputFolder(const QString& appFolder);

/// The settings file to read: the kept one, or while a file to be kept in the configuration
/// folder does not exist yet, the one beside the executable that it will start from. Writes
/// nothing.
QString settingsFilePath(const QString& appFolder, const QString& fileName);

/// The kept settings file, made first as a copy of the one beside the executable when it is to
/// be kept in the configuration folder and is not there yet, so that hand-made settings carry
/// over. A copy that fails leaves no partial file; the settings are then read from beside the
/// executable, and the first save tells why the file cannot be written.
QString prepareSettingsFile(const QString& appFolder, const QString& fileName);

} // namespace thumbrix::host
