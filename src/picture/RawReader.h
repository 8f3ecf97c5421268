#pragma once

#include "PictureReader.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>

namespace thumbrix::picture {

/// Whether a file's first bytes may be a camera's raw file: a TIFF header (DNG and most raw
/// formats are TIFFs inside), or the header of one of the raw formats that are not.
bool mayBeRaw(const QByteArray& head);

/// A camera raw file, developed as LibRaw develops it: the camera's white balance, sRGB, 8 bits;
/// its orientation. When a smaller picture is allowed, the embedded preview if it is large
/// enough, else a development at half the size. A TIFF that is no camera's raw file is handed
/// to the TIFF reader.
std::unique_ptr<PictureReader> openRaw(QIODevice& file);

} // namespace thumbrix::picture
