#pragma once

#include "AveragingWindow.h"
#include "PixelGrid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace thumbrix {

/// The averaging filter fed one source row at a time, so that it keeps only running column sums
/// and a few rows, never the picture. Its own axes: "along" a row, where cell p of a row has index
/// p + 1, and "across" the rows, where the k-th row handed in has index k. The windows are given
/// in these indexes; the across windows must be in the order their rows arrive (monotonic).
class AveragingFilter {
public:
    /// Receives target row m (the m-th across window): one cell per along window, in their order.
    using RowSink = std::function<void(std::size_t m, const std::vector<PixelCell>& cells)>;

    AveragingFilter(std::int64_t alongUpper, std::int64_t acrossUpper, std::vector<AveragingWindow> along,
        std::vector<AveragingWindow> across, RowSink sink);
    ~AveragingFilter();
    AveragingFilter(const AveragingFilter&) = delete;
    AveragingFilter& operator=(const AveragingFilter&) = delete;

    /// Whether any window still needs the next row; the rest may be passed over by skipRow.
    bool wantsRow() const;
    /// Takes the next row: alongUpper cells.
    void takeRow(const PixelCell* cells);
    void skipRow();
    /// Whether every target row has been handed to the sink.
    bool finished() const;

    /// The machinery behind it, of one kind for each width of its sums.
    struct Stepper;

private:
    std::unique_ptr<Stepper> stepper_;
};

/// Windows seen from the far end of an axis of indexes 1..upper: index k becomes upper + 1 − k.
/// The list keeps its order; across windows must then be reversed too, to stay monotonic.
std::vector<AveragingWindow> mirroredWindows(std::vector<AveragingWindow> windows, std::int64_t upper);

} // namespace thumbrix
