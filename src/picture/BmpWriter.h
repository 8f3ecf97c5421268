#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace thumbrix::picture {

/// The image as a 24-bit uncompressed BMP file (bottom-up rows, each padded to 4 bytes).
QByteArray encodeBmp24(const QImage& image);

/// Writes the image as a BMP file through a temporary file that replaces `path` only when it
/// is complete. Returns the reason when it could not be written.
std::optional<QString> SavePicture(const QImage& image, const QString& path);

} // namespace thumbrix::picture
