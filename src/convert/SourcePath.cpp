/*
 * Cuts a source path into the pieces of an output name and tests extensions against one fixed
 * list, whose lower-case entries match the extension that the split yields.
 */
#include "SourcePath.h"

namespace thumbrix {

std::optional<SourcePath> splitSourcePath(const QString& path, QChar separator)
{
    const qsizetype separatorAt = path.lastIndexOf(separator);
    if (separatorAt < 0)
        return std::nullopt;
    SourcePath pieces;
    pieces.folder = path.left(separatorAt + 1);
    pieces.fileName = path.mid(separatorAt + 1);
    // Sought in the file name alone, so a folder's dot never counts: "a.b/c" gives none,
    // "x/a.b.PNG" gives base "a.b" and extension "png", "x/.bmp" an empty base.
    const qsizetype dotAt = pieces.fileName.lastIndexOf(u'.');
    if (dotAt < 0)
        return std::nullopt;
    pieces.extension = pieces.fileName.mid(dotAt + 1).toLower();
    pieces.baseName = pieces.fileName.left(dotAt);
    return pieces;
}

const QStringList& acceptedExtensions()
{
    // The four the window has always taken, then the formats of the readers added since.
    static const QStringList extensions { QStringLiteral("bmp"), QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("ico"), QStringLiteral("png"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("avif") };
    return extensions;
}

bool isAcceptedExtension(const QString& e)
{
    // Compares case-sensitively: "JPG" is refused unless lowercased first.
    return acceptedExtensions().contains(e);
}

} // namespace thumbrix
