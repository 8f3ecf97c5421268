#pragma once

#include "PixelGrid.h"

#include <cstdint>

namespace thumbrix {

/// The averaging filter: fills every target cell (0..tw × 0..th) with the weighted mean of a
/// source window centred where the cell maps, reaching rate percent of a target cell's span to
/// each side; cells on the centre column or row weigh 2. Costs one pass over the source plus a
/// constant per target cell, whatever the rate.
void resampleGrid(const PixelGrid& source, PixelGrid& target, std::int32_t rate);

} // namespace thumbrix
