#pragma once

#include "PictureDecoder.h"

#include <optional>

namespace thumbrix::host {

/// Decodes a JPEG with libjpeg-turbo straight into an RGB32 image, at the smallest of the
/// scales 1/8, 1/4 and 1/2 that gives at least `reducedSize` (when one is given), turned upright
/// by its orientation tag. None when it is no JPEG this path takes (CMYK, or none at all), so
/// that the caller can use the general decoder.
std::optional<LoadedPicture> decodeJpeg(const QByteArray& bytes, const ReducedSize& reducedSize);

} // namespace thumbrix::host
