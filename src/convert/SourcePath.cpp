#include "SourcePath.h"

#include "FindLast.h"

namespace thumbrix {

std::optional<SourcePath> splitSourcePath(const QString& path, QChar separator)
{
    const std::int32_t p = findLast(path, QString(separator));
    if (p == 0)
        return std::nullopt;
    SourcePath pieces;
    pieces.folder = path.left(p);
    pieces.fileName = path.mid(p);
    const std::int32_t d = findLast(pieces.fileName, QStringLiteral("."));
    if (d == 0)
        return std::nullopt;
    pieces.extension = pieces.fileName.mid(d).toLower();
    pieces.baseName = pieces.fileName.left(d - 1);
    return pieces;
}

const QStringList& acceptedExtensions()
{
    // The four the window has always taken, then the formats of the readers added since.
    static const QStringList extensions { QStringLiteral("bmp"), QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("ico"), QStringLiteral("png"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("avif"), QStringLiteral("jxl"), QStringLiteral("svg"),
        // Camera raw files: DNG and the makers' own.
        QStringLiteral("dng"), QStringLiteral("cr2"), QStringLiteral("cr3"), QStringLiteral("nef"),
        QStringLiteral("nrw"), QStringLiteral("arw"), QStringLiteral("raf"), QStringLiteral("orf"),
        QStringLiteral("rw2"), QStringLiteral("pef"), QStringLiteral("srw") };
    return extensions;
}

bool isAcceptedExtension(const QString& e)
{
    return acceptedExtensions().contains(e);
}

} // namespace thumbrix
