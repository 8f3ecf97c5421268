/*
 * Encodes a picture in the chosen output format and puts finished bytes on disk. The two steps are
 * separate: encodePicture returns the file in memory, and saveOutputFile tries the write first and
 * inspects the path only to word a failure.
 */
#include "PictureWriter.h"

#include "BmpWriter.h"
#include "IcoWriter.h"
#include "JpegWriter.h"
#include "PngWriter.h"
#include "WebpWriter.h"

#include "host/AtomicFile.h"
#include "host/FileName.h"
#include "host/FileSystem.h"
#include "host/PathSeparator.h"

#include <QCoreApplication>

#include <algorithm>

namespace thumbrix::picture {

EncodedPicture encodePicture(OutputFormat format, const QImage& picture, int quality)
{
    switch (format) {
    case OutputFormat::Bmp:
        // Leaves the switch for the 24-bit encoder below, which takes no quality.
        break;
    case OutputFormat::Png:
        return encodePng(picture);
    case OutputFormat::Jpeg:
        return encodeJpeg(picture, quality);
    case OutputFormat::Webp:
        return encodeWebp(picture, webpOptionsFor(quality));
    case OutputFormat::Ico:
        return encodeIco({ picture });
    }
    return { encodeBmp24(picture), {} };
}

std::optional<QString> saveOutputFile(
    const QByteArray& bytes, const QString& path, const host::FileAttribute& attribute)
{
    const auto error = host::writeFileAtomically(path, bytes, attribute);
    if (!error)
        return std::nullopt;
    // Asked only once the write failed, which it does not for nearly every file.
    const QString whole = host::absolutePath(path);
    // Cuts the file name off but keeps at least one character: with / as separator, /out/a.png
    // gives /out, and /a.png gives / where a cut at 0 would leave nothing.
    const QString folder = whole.left(std::max<qsizetype>(whole.lastIndexOf(host::kPathSeparator), 1));
    switch (host::pathKind(folder)) {
    case host::PathKind::Folder:
        break;
    case host::PathKind::Missing:
        return QCoreApplication::translate("picture", "the folder %1 does not exist")
            .arg(host::displayFileName(folder));
    case host::PathKind::Unknown:
        // No access to a folder above it: the write's own reason tells why.
        break;
    default:
        return QCoreApplication::translate("picture", "%1 is not a folder")
            .arg(host::displayFileName(folder));
    }
    // Reached when the parent is a folder or its kind is unknown; if this does not explain the
    // failure, the write's own reason is returned.
    if (host::pathKind(path) == host::PathKind::Folder)
        return QCoreApplication::translate("picture", "a folder of that name is in the way");
    return error;
}

} // namespace thumbrix::picture
