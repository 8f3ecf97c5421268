#pragma once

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

/// Writes the image as a BMP file (saveOutputFile). Returns the reason when it could not be
/// written.
std::optional<QString> saveBmp(const QImage& image, const QString& path);

} // namespace thumbrix::picture
