#pragma once

#include "PixelGrid.h"
#include "ResampleRows.h"
#include "picture/RowSource.h"

#include <cstdint>
#include <vector>

namespace thumbrix {

/// What the averaging filter makes of a picture with alpha for one target: the picture laid over
/// white, and its alpha as a grey picture. Both are linear in the premultiplied colours, so
/// together they are the premultiplied result (pictureWithAlpha), and the first is exactly what
/// the filter makes of the picture laid over white alone.
struct AlphaTargets {
    PixelGrid overWhite;
    PixelGrid alpha;
};

/// The averaging filter over a picture read once, row by row, into every target at once, laid out
/// as resampleRows lays them: the same cells as resampleRows gives for the rows laid over white,
/// and for their alpha. False when the rows could not all be
/// read; the targets are then incomplete. Rows without alpha leave the alpha grids untouched.
bool resampleRowsKeepingAlpha(
    picture::RowSource& rows, const RowLayout& layout, std::vector<AlphaTargets>& targets, std::int32_t Rate);

} // namespace thumbrix
