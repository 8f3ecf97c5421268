#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace thumbrix {

/// One cell: the byte order of a 32-bit device-independent bitmap pixel.
struct PixelCell {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t spare = 0;

    friend bool operator==(const PixelCell&, const PixelCell&) = default;
};
static_assert(sizeof(PixelCell) == 4);

/// A grid of cells indexed (x, y) from 0 to its upper bounds, zero-filled when made. For a W × H
/// picture, cell (x, y) with 1 ≤ x ≤ W and 1 ≤ y ≤ H holds the pixel in column W − x and row
/// y − 1: the picture mirrored left to right. Column 0 and row 0 hold no pixel.
class PixelGrid {
public:
    PixelGrid(std::int64_t upperX, std::int64_t upperY)
        : upperX_(upperX < 0 ? -1 : upperX)
        , upperY_(upperY < 0 ? -1 : upperY)
        , cells_(static_cast<PixelCell*>(
              std::calloc(std::size_t(upperX_ + 1) * std::size_t(upperY_ + 1), sizeof(PixelCell))))
    {
        // calloc: memory fresh from the system comes zeroed already, not written over twice.
        if (!cells_)
            throw std::bad_alloc();
    }

    std::int64_t upperX() const { return upperX_; }
    std::int64_t upperY() const { return upperY_; }

    PixelCell& operator()(std::int64_t x, std::int64_t y) { return cells_[index(x, y)]; }
    const PixelCell& operator()(std::int64_t x, std::int64_t y) const { return cells_[index(x, y)]; }

    /// Row y as it lies in memory: cell (upperX, y) first, down to cell (0, y) last. That is the
    /// picture's own left-to-right order, so a picture row crosses in one copy.
    const PixelCell* row(std::int64_t y) const
    {
        return cells_.get() + std::size_t(y) * std::size_t(upperX_ + 1);
    }
    PixelCell* row(std::int64_t y) { return cells_.get() + std::size_t(y) * std::size_t(upperX_ + 1); }

private:
    std::size_t index(std::int64_t x, std::int64_t y) const
    {
        return std::size_t(y) * std::size_t(upperX_ + 1) + std::size_t(upperX_ - x);
    }

    std::int64_t upperX_;
    std::int64_t upperY_;
    struct Free {
        void operator()(PixelCell* p) const { std::free(p); }
    };
    std::unique_ptr<PixelCell[], Free> cells_;
};

} // namespace thumbrix
