#pragma once

#include "host/PictureSurface.h"
#include "settings/Settings.h"

namespace thumbrix {

/// Draws the picture held by `loadPic` into `view` at the fitted size, by the plain stretch or,
/// with Commit nonzero, by the averaging filter. The view is sized to the fitted size and blanked
/// first, so nothing of an earlier picture can reach this one. False when the picture could not
/// be drawn: a surface without an image, or a step whose memory could not be had. Throws
/// std::bad_alloc when a grid cannot be made.
[[nodiscard]] bool SizeChange(
    const Settings& settings, const host::PictureSurface& loadPic, host::PictureSurface& view);

} // namespace thumbrix
