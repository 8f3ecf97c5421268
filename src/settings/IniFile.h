#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace thumbrix {

/// One key of one section and the text it should hold.
struct IniEntry {
    QString section;
    QString key;
    QString value;
    /// What a missing key stands for: a value equal to it is not added where the key is missing,
    /// so that a file never told of the key keeps its bytes.
    std::optional<QString> absentMeans = std::nullopt;
};

/// The value of a key in the INI file at `path`; none when the file, the section or the key is missing.
std::optional<QString> readIniValue(const QString& path, const QString& section, const QString& key);

/// Writes the entries in order, as that many single in-place writes would, and replaces the file
/// atomically. Returns the reason when the file could not be written (it is then unchanged).
std::optional<QString> writeIniValues(const QString& path, const std::vector<IniEntry>& entries);

} // namespace thumbrix
