#pragma once

#include "FitSize.h"
#include "ResampleMethod.h"
#include "ResampleRows.h"
#include "picture/PictureSurface.h"
#include "picture/RowSource.h"

#include <cstdint>

namespace thumbrix {

/// Draws the picture held by `loadPic` into `view` at its size fitted to `target`, by `method`;
/// the averaging filter's window reaches `rate` percent of a target cell to each side. The view
/// is sized to the fitted size and blanked first, so nothing of an earlier picture can reach this
/// one. False when the picture could not be drawn: a surface without an image, or a step whose
/// memory could not be had. Throws std::bad_alloc when a grid cannot be made.
[[nodiscard]] bool drawResized(const TargetSize& target, Method method, std::int32_t rate,
    const picture::PictureSurface& loadPic, picture::PictureSurface& view);

/// The averaging method for a picture read row by row and turned upright by `layout`: draws into
/// `view` exactly what drawResized draws from the whole picture. False when
/// the rows could not all be read (the source says why) or memory for the view could not be had
/// (the source has no error then).
[[nodiscard]] bool drawResizedRows(const TargetSize& target, std::int32_t rate, picture::RowSource& rows,
    const RowLayout& layout, picture::PictureSurface& view);

} // namespace thumbrix
