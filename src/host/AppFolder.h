#pragma once

#include <QString>

namespace thumbrix::host {

/// The folder that holds the running executable, in native separators, with no trailing
/// separator except at the root.
QString applicationFolder();

/// Where a settings file named `fileName` lives: beside the executable when it is there already
/// or that folder can be written, else in the user's configuration folder (an installed copy).
QString settingsFilePath(const QString& appFolder, const QString& fileName);

} // namespace thumbrix::host
