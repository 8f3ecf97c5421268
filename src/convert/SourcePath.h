#pragma once

#include <QString>
#include <QStringList>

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

/// The extensions of the files that are converted, lower case, without the dot: bmp, jpg, jpeg,
/// ico, png, gif, webp, tif, tiff, heic, heif, avif, jxl, svg, and the camera raw files' dng, cr2,
/// cr3, nef, nrw, arw, raf, orf, rw2, pef and srw.
const QStringList& acceptedExtensions();

/// True for those extensions.
bool isAcceptedExtension(const QString& lowercasedExtension);

} // namespace thumbrix
