#pragma once

#include "resample/PixelGrid.h"

#include <cstdint>

namespace thumbrix {

/// The averaging filter as a straightforward loop over every window cell: slow, obvious, and the
/// reference that resampleGrid must match byte for byte.
void resampleGridReference(const PixelGrid& source, PixelGrid& target, std::int32_t rate);

} // namespace thumbrix
