#pragma once

#include "ResampleRows.h"
#include "picture/PictureSurface.h"
#include "picture/RowSource.h"
#include "settings/Settings.h"

namespace thumbrix {

/// Draws the picture held by `loadPic` into `view` at the fitted size, by the plain stretch or,
/// with Commit nonzero, by the averaging filter. The view is sized to the fitted size and blanked
/// first, so nothing of an earlier picture can reach this one. False when the picture could not
/// be drawn: a surface without an image, or a step whose memory could not be had. Throws
/// std::bad_alloc when a grid cannot be made.
[[nodiscard]] bool drawResized(
    const Settings& settings, const picture::PictureSurface& loadPic, picture::PictureSurface& view);

/// The averaging method (Commit nonzero) for a picture read row by row and turned upright by
/// `layout`: draws into `view` exactly what drawResized draws from the whole picture. False when
/// the rows could not all be read (the source says why) or memory for the view could not be had
/// (the source has no error then).
bool drawResizedRows(
    const Settings& settings, picture::RowSource& rows, const RowLayout& layout, picture::PictureSurface& view);

} // namespace thumbrix
