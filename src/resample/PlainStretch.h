#pragma once

#include "picture/PictureSurface.h"

#include <QImage>

#include <cstdint>

namespace thumbrix {

/// Scales the whole picture, independently in x and y, into the tw × th rectangle at the
/// view's top-left corner. False when it could not be drawn (memory ran short).
[[nodiscard]] bool plainStretch(
    const QImage& picture, picture::PictureSurface& view, std::int32_t tw, std::int32_t th);

} // namespace thumbrix
