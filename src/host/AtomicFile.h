#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace thumbrix::host {

/// Writes the bytes to a temporary file beside `path` and renames it over `path` only once it
/// is complete, so the file is either the old one or the whole new one. The reason on failure.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace thumbrix::host
