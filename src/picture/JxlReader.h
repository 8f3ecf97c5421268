#pragma once

#include "PictureReader.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>

namespace thumbrix::picture {

/// Whether a file's first bytes are a JPEG XL's: a bare codestream or its container.
bool isJxl(const QByteArray& head);

/// A JPEG XL still picture, or the first frame of an animation as it is shown: its orientation,
/// the profile of its pixels as the decoder hands them out, alpha. Decoded whole at the first row
/// it is asked for (libjxl 0.7 holds the whole frame until its end in any case), then handed out
/// by rows from there.
/// Its reader is a module, loaded with the first such file (ReaderModule.h).
std::unique_ptr<PictureReader> openJxl(QIODevice& file);

} // namespace thumbrix::picture
