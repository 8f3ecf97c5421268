#pragma once

#include "AveragingFilter.h"
#include "PixelGrid.h"
#include "ResampleRows.h"
#include "picture/RowSource.h"

#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

namespace thumbrix {

/// The averaging filter for one target grid over rows stored at `stored` in `layout`, which
/// writes the colour of the target's cells, and the pixels of a row that its windows hold.
struct RowFilter {
    std::unique_ptr<AveragingFilter> filter;
    std::vector<picture::RowSource::Run> held; ///< in order, none touching the next
};
RowFilter rowFilterInto(PixelGrid& target, QSize stored, const RowLayout& layout, std::int32_t rate);

/// The runs merged: in order, each pixel in one run at most.
std::vector<picture::RowSource::Run> mergedRuns(std::vector<picture::RowSource::Run> runs);

} // namespace thumbrix
