#pragma once

#include <QString>

#include <optional>

namespace thumbrix {

/// A source path cut into the pieces that the output name is made of.
struct SourcePath {
    QString folder; ///< up to and including the last separator
    QString fileName; ///< behind the last separator
    QString baseName; ///< the file name before its last dot, letter case unchanged
    QString extension; ///< behind the last dot, lowercased
};

/// Cuts the path at its last separator and the file name at its last dot; none when the path has
/// no separator or the file name no dot.
std::optional<SourcePath> splitSourcePath(const QString& path, QChar separator);

/// True for the extensions that are converted: bmp, ico, jpg and jpeg.
bool isAcceptedExtension(const QString& lowercasedExtension);

} // namespace thumbrix
