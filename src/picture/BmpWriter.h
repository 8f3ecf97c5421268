#pragma once

#include "host/FileAttribute.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace thumbrix::picture {

/// The image as a 24-bit uncompressed BMP file (bottom-up rows, each padded to 4 bytes).
QByteArray encodeBmp24(const QImage& image);

/// The picture of a file that encodeBmp24 wrote, as a 32-bit RGB image; a null image for any
/// other bytes.
QImage decodeBmp24(const QByteArray& bytes);

/// Writes the image as a BMP file through a temporary file that replaces `path` only when it
/// is complete. Returns the reason when it could not be written.
std::optional<QString> saveBmp(const QImage& image, const QString& path);

/// saveBmp for the file's bytes (encodeBmp24), with an attribute that arrives with them
/// (host::writeFileAtomically).
std::optional<QString> saveBmp(
    const QByteArray& bytes, const QString& path, const host::FileAttribute& attribute);

} // namespace thumbrix::picture
