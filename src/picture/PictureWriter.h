#pragma once

#include "EncodedPicture.h"
#include "OutputFormat.h"
#include "host/FileAttribute.h"

#include <QImage>
#include <QString>

#include <optional>

namespace thumbrix::picture {

/// The picture as a file of the format: BMP as encodeBmp24, PNG, JPEG and WebP at `quality`
/// (1 to 100; 100 is lossless WebP), an icon of this one picture (which must fit in 256 × 256).
/// Throws std::bad_alloc when memory runs short.
EncodedPicture encodePicture(OutputFormat format, const QImage& picture, int quality);

/// Writes the bytes of an output file of any format into a temporary file that replaces `path`
/// only when complete (host::writeFileAtomically), the attribute arriving with the bytes. Returns
/// the reason when it could not be written, in words that name a missing folder or one in the way.
std::optional<QString> saveOutputFile(
    const QByteArray& bytes, const QString& path, const host::FileAttribute& attribute);

} // namespace thumbrix::picture
