#include "ResampleGrid.h"

#include "AveragingWindow.h"
#include "host/PictureLimits.h"

#include <algorithm>
#include <cstring>
#include <limits>

// The row passes are most of the filter's work; where the processor has wider vectors they use
// them, chosen when the program starts (the result is the same to the bit).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define THUMBRIX_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define THUMBRIX_WIDE_VECTORS
#endif

namespace thumbrix {

namespace {

// The weighted window sum splits into parts that sums give in constant time per target cell:
//   every window cell once, plus the centre row's and the centre column's window cells, less the
//   centre cell once more (so that every weight is 1, or 2 on the centre column or row).
//
// Target rows are taken in order. Their source row windows only move down, so the column sums
// over the current window (one per source column) slide: every source row is added once and
// taken away at most once, whatever the rate. Each target row then needs one pass along the
// columns to turn those sums into band sums at the window bounds.

// The sums are wide enough for the largest picture the limits let through. A column sum holds
// every row of the window and the centre row once more; a window sum every column sum of the
// window and the centre column's once more; n counts the same cells with their weights.
constexpr std::uint64_t kSide = host::kMaxPictureSide;
constexpr std::uint64_t kMostInAColumn = (kSide + 1) * 255;
static_assert(kMostInAColumn <= std::numeric_limits<std::uint32_t>::max(), "column sums are 32 bits");
static_assert(
    (kSide + 1) * kMostInAColumn <= std::numeric_limits<std::uint64_t>::max(), "window sums are 64 bits");
static_assert((kSide + 1) * (kSide + 1) <= std::numeric_limits<std::uint64_t>::max(), "n is 64 bits");

std::uint8_t roundedMean(std::uint64_t sum, std::uint64_t n)
{
    // Halves go to the even neighbour.
    std::uint64_t q = sum / n;
    const std::uint64_t twiceRest = 2 * (sum - q * n);
    if (twiceRest > n || (twiceRest == n && (q & 1)))
        ++q;
    return std::uint8_t(q);
}

struct Rgb64 {
    std::uint64_t red = 0, green = 0, blue = 0;
};

class Resampler {
public:
    Resampler(const PixelGrid& source, PixelGrid& target, std::vector<AveragingWindow> xs,
        std::vector<AveragingWindow> ys)
        : source_(source)
        , target_(target)
        , xs_(std::move(xs))
        , ys_(std::move(ys))
        , blue_(std::size_t(source.upperX() + 1))
        , green_(std::size_t(source.upperX() + 1))
        , red_(std::size_t(source.upperX() + 1))
    {
        planColumns();
    }

    void run()
    {
        std::int64_t lo = 1, hi = 0; // the rows summed in the column sums: none yet
        for (std::size_t j = 0; j < ys_.size(); ++j) {
            const AveragingWindow& wy = ys_[j];
            if (wy.lo > hi) {
                std::fill(blue_.begin(), blue_.end(), 0);
                std::fill(green_.begin(), green_.end(), 0);
                std::fill(red_.begin(), red_.end(), 0);
                lo = wy.lo;
                hi = wy.lo - 1;
            }
            for (; hi < wy.hi; ++hi)
                addRow(hi + 1, +1);
            for (; lo < wy.lo; ++lo)
                addRow(lo, -1);
            writeRow(j);
        }
    }

private:
    // The bounds lo - 1 and hi of all column windows, sorted; the stretch after bound k up to
    // bound k + 1 is read only when some window holds it.
    void planColumns()
    {
        for (const AveragingWindow& w : xs_) {
            bounds_.push_back(w.lo - 1);
            bounds_.push_back(w.hi);
        }
        std::sort(bounds_.begin(), bounds_.end());
        bounds_.erase(std::unique(bounds_.begin(), bounds_.end()), bounds_.end());
        const auto indexOf = [this](std::int64_t bound) {
            return std::size_t(std::lower_bound(bounds_.begin(), bounds_.end(), bound) - bounds_.begin());
        };
        std::vector<int> opened(bounds_.size() + 1, 0);
        for (const AveragingWindow& w : xs_) {
            loIndex_.push_back(indexOf(w.lo - 1));
            hiIndex_.push_back(indexOf(w.hi));
            ++opened[loIndex_.back()];
            --opened[hiIndex_.back()];
        }
        int open = 0;
        for (std::size_t k = 0; k + 1 < bounds_.size(); ++k) {
            open += opened[k];
            stretchRead_.push_back(open > 0);
        }
        windowSums_.resize(bounds_.size());
    }

    THUMBRIX_WIDE_VECTORS void addRow(std::int64_t y, int sign)
    {
        // The sums are kept in the order the row lies in memory: index W - x for column x.
        // Adds (sign +1) or takes away (-1) source row y from the column sums. Each cell is read
        // as one 32-bit word and the three channels go to three arrays, which vectorises.
        const auto* bytes = reinterpret_cast<const unsigned char*>(source_.row(y));
        const std::int64_t W = source_.upperX();
        const std::int64_t from = W - bounds_.back(), to = W - (bounds_.front() + 1);
        std::uint32_t* __restrict blue = blue_.data();
        std::uint32_t* __restrict green = green_.data();
        std::uint32_t* __restrict red = red_.data();
        const std::uint32_t s = std::uint32_t(sign); // modular: -1 takes away
        for (std::int64_t p = from; p <= to; ++p) {
            std::uint32_t v;
            std::memcpy(&v, bytes + 4 * p, 4);
            blue[p] += s * (v & 0xFFu);
            green[p] += s * ((v >> 8) & 0xFFu);
            red[p] += s * ((v >> 16) & 0xFFu);
        }
    }

    // Running sums along the columns, noted at every bound.
    template <typename Cell> void sumsAtBounds(std::vector<Rgb64>& at, Cell cell) const
    {
        Rgb64 run;
        at[0] = run;
        for (std::size_t k = 0; k + 1 < bounds_.size(); ++k) {
            if (stretchRead_[k]) {
                for (std::int64_t x = bounds_[k] + 1; x <= bounds_[k + 1]; ++x) {
                    const Rgb64 c = cell(x);
                    run.red += c.red;
                    run.green += c.green;
                    run.blue += c.blue;
                }
            }
            at[k + 1] = run;
        }
    }

    Rgb64 columnSum(std::int64_t x) const
    {
        const auto i = std::size_t(source_.upperX() - x); // the order the row lies in memory
        return { red_[i], green_[i], blue_[i] };
    }

    void writeRow(std::size_t j)
    {
        const AveragingWindow& wy = ys_[j];
        // With the centre row in the column sums twice, the window sums weigh it 2, and the
        // centre column's sum holds the centre cell twice: it is then counted 4 times, 2 too many.
        if (wy.holdsCentre())
            addRow(wy.centre, +1);
        sumsAtBounds(windowSums_, [this](std::int64_t x) { return columnSum(x); });

        for (std::size_t i = 0; i < xs_.size(); ++i) {
            const AveragingWindow& wx = xs_[i];
            const Rgb64& hi = windowSums_[hiIndex_[i]];
            const Rgb64& lo = windowSums_[loIndex_[i]];
            std::uint64_t red = hi.red - lo.red, green = hi.green - lo.green, blue = hi.blue - lo.blue;
            std::uint64_t n = std::uint64_t(wx.length()) * std::uint64_t(wy.length());
            if (wy.holdsCentre())
                n += std::uint64_t(wx.length());
            if (wx.holdsCentre()) {
                const Rgb64 column = columnSum(wx.centre);
                red += column.red;
                green += column.green;
                blue += column.blue;
                n += std::uint64_t(wy.length());
                if (wy.holdsCentre()) {
                    const PixelCell& centre = source_(wx.centre, wy.centre);
                    red -= 2u * centre.red;
                    green -= 2u * centre.green;
                    blue -= 2u * centre.blue;
                    n -= 1;
                }
            }
            PixelCell& out = target_(std::int64_t(i), std::int64_t(j));
            out.red = roundedMean(red, n);
            out.green = roundedMean(green, n);
            out.blue = roundedMean(blue, n);
        }
        if (wy.holdsCentre())
            addRow(wy.centre, -1);
    }

    const PixelGrid& source_;
    PixelGrid& target_;
    const std::vector<AveragingWindow> xs_;
    const std::vector<AveragingWindow> ys_;
    // Column sums over the current row window, the centre row counted twice: see kMostInAColumn.
    std::vector<std::uint32_t> blue_, green_, red_;
    std::vector<std::int64_t> bounds_;
    std::vector<std::size_t> loIndex_, hiIndex_;
    std::vector<bool> stretchRead_;
    std::vector<Rgb64> windowSums_;
};

} // namespace

void ResampleGrid(const PixelGrid& source, PixelGrid& target, std::int32_t Rate)
{
    const std::int64_t W = source.upperX();
    const std::int64_t H = source.upperY();
    if (W < 1 || H < 1 || target.upperX() < 1 || target.upperY() < 1)
        return;
    const float r = averagingRateFraction(Rate);
    Resampler(
        source, target, averagingWindows(W, target.upperX(), r), averagingWindows(H, target.upperY(), r))
        .run();
}

} // namespace thumbrix
