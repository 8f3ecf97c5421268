#pragma once

#include <QString>

namespace thumbrix {

/// The key's whole value, or `defaultText` when the file, the section or the key is missing.
QString readIniString(
    const QString& section, const QString& key, const QString& defaultText, const QString& filePath);

} // namespace thumbrix
