#include "AveragingFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

// Adding rows into the column sums is most of the filter's work; where the processor has wider
// vectors it uses them, chosen when the program starts (the result is the same to the bit).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define THUMBRIX_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define THUMBRIX_WIDE_VECTORS
#endif

namespace thumbrix {

// The weighted window sum splits into parts that sums give in constant time per target cell:
// every window cell once, plus the centre row's window cells, plus the centre column's window
// cells, less the centre cell once (so that every weight is 1, or 2 on the centre column or row).
//
// Rows arrive in order and are added to running column sums, one per source column; a target
// row's column sums over its window are the running sums when its last row has arrived less a
// copy of them taken just before its first row. Rows that no window holds are never added. Each
// target row then needs one pass along the columns to turn those sums, with its centre row, into
// band sums at the window bounds. Only the running sums, the copies and centre rows of the target
// rows under way, and small per-column tables are kept: memory follows the width, whatever the
// height or the scale.

namespace {

struct Rgb64 {
    std::uint64_t red = 0, green = 0, blue = 0;
};

inline std::uint8_t roundedMean(double sum, double n)
{
    // The quotient is correctly rounded and every window sum lies far below 2^52, so a quotient
    // that is not a half never rounds onto one: this is the exact mean, halves to even.
    return std::uint8_t(std::nearbyint(sum / n));
}

// The three channel sums of every column, each channel in an array of its own (which vectorises).
struct ColumnSums {
    explicit ColumnSums(std::size_t width)
        : words(3 * width)
        , width(width)
    {
    }
    std::uint32_t* blue() { return words.data(); }
    std::uint32_t* green() { return words.data() + width; }
    std::uint32_t* red() { return words.data() + 2 * width; }
    const std::uint32_t* blue() const { return words.data(); }
    const std::uint32_t* green() const { return words.data() + width; }
    const std::uint32_t* red() const { return words.data() + 2 * width; }

    std::vector<std::uint32_t> words;
    std::size_t width;
};

THUMBRIX_WIDE_VECTORS void addRow(
    ColumnSums& sums, const PixelCell* cells, std::int64_t from, std::int64_t to)
{
    // Each cell is read as one 32-bit word and its channels go to three arrays. The sums are
    // modular: a window's sum is a difference of two of them, and below 2^32 itself.
    const auto* bytes = reinterpret_cast<const unsigned char*>(cells);
    std::uint32_t* __restrict blue = sums.blue();
    std::uint32_t* __restrict green = sums.green();
    std::uint32_t* __restrict red = sums.red();
    for (std::int64_t p = from; p < to; ++p) {
        std::uint32_t v;
        std::memcpy(&v, bytes + 4 * p, 4);
        blue[p] += v & 0xFFu;
        green[p] += (v >> 8) & 0xFFu;
        red[p] += (v >> 16) & 0xFFu;
    }
}

// The column sums over one target row's window: the running sums less those from before its first
// row, with the centre row added a second time when the window holds it.
THUMBRIX_WIDE_VECTORS void windowColumnSums(ColumnSums& window, const ColumnSums& running,
    const ColumnSums& before, const PixelCell* centre, std::int64_t from, std::int64_t to)
{
    const std::uint32_t* __restrict rb = running.blue();
    const std::uint32_t* __restrict rg = running.green();
    const std::uint32_t* __restrict rr = running.red();
    const std::uint32_t* __restrict sb = before.blue();
    const std::uint32_t* __restrict sg = before.green();
    const std::uint32_t* __restrict sr = before.red();
    std::uint32_t* __restrict wb = window.blue();
    std::uint32_t* __restrict wg = window.green();
    std::uint32_t* __restrict wr = window.red();
    if (!centre) {
        for (std::int64_t p = from; p < to; ++p) {
            wb[p] = rb[p] - sb[p];
            wg[p] = rg[p] - sg[p];
            wr[p] = rr[p] - sr[p];
        }
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(centre);
    for (std::int64_t p = from; p < to; ++p) {
        std::uint32_t v;
        std::memcpy(&v, bytes + 4 * p, 4);
        wb[p] = rb[p] - sb[p] + (v & 0xFFu);
        wg[p] = rg[p] - sg[p] + ((v >> 8) & 0xFFu);
        wr[p] = rr[p] - sr[p] + ((v >> 16) & 0xFFu);
    }
}

// Each cell's blue, green and red sums (in that order) over its count.
THUMBRIX_WIDE_VECTORS void roundedMeans(
    PixelCell* out, const double* sums, const double* counts, std::size_t cells)
{
    for (std::size_t i = 0; i < cells; ++i) {
        out[i].blue = roundedMean(sums[3 * i], counts[i]);
        out[i].green = roundedMean(sums[3 * i + 1], counts[i]);
        out[i].red = roundedMean(sums[3 * i + 2], counts[i]);
    }
}

} // namespace

struct AveragingFilter::State {
    State(std::int64_t alongUpper, std::int64_t acrossUpper, std::vector<AveragingWindow> along,
        std::vector<AveragingWindow> across, RowSink sink)
        : width(std::max<std::int64_t>(alongUpper, 0))
        , height(std::max<std::int64_t>(acrossUpper, 0))
        , xs(std::move(along))
        , ys(std::move(across))
        , sink(std::move(sink))
        , running(std::size_t(width))
        , window(std::size_t(width))
        , sums(3 * xs.size())
        , counts(xs.size())
        , out(xs.size())
    {
        planColumns();
        planRows();
    }

    // The bounds lo - 1 and hi of all along windows, sorted; the stretch after bound k up to
    // bound k + 1 is read only when some window holds it.
    void planColumns()
    {
        for (const AveragingWindow& w : xs) {
            bounds.push_back(w.lo - 1);
            bounds.push_back(w.hi);
        }
        std::sort(bounds.begin(), bounds.end());
        bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
        const auto indexOf = [this](std::int64_t bound) {
            return std::size_t(std::lower_bound(bounds.begin(), bounds.end(), bound) - bounds.begin());
        };
        std::vector<int> opened(bounds.size() + 1, 0);
        for (const AveragingWindow& w : xs) {
            loIndex.push_back(indexOf(w.lo - 1));
            hiIndex.push_back(indexOf(w.hi));
            ++opened[loIndex.back()];
            --opened[hiIndex.back()];
        }
        int open = 0;
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
            open += opened[k];
            stretchRead.push_back(open > 0);
        }
        atBounds.resize(bounds.size());
        if (!bounds.empty()) {
            firstColumn = bounds.front();
            endColumn = bounds.back();
        }
    }

    // Which rows some across window holds.
    void planRows()
    {
        std::vector<int> opened(std::size_t(height) + 2, 0);
        for (const AveragingWindow& w : ys) {
            ++opened[std::size_t(w.lo)];
            --opened[std::size_t(w.hi) + 1];
        }
        rowHeld.resize(std::size_t(height) + 2);
        int open = 0;
        for (std::size_t k = 0; k < rowHeld.size(); ++k) {
            open += opened[k];
            rowHeld[k] = open > 0;
        }
    }

    bool wantsRow() const { return next <= height && rowHeld[std::size_t(next)]; }

    void step(const PixelCell* cells)
    {
        const std::int64_t k = next;
        // Target rows whose window starts here: the column sums before this row.
        for (; snapNext < ys.size() && ys[snapNext].lo <= k; ++snapNext) {
            if (snapshots.empty() || snapshots.back().first != ys[snapNext].lo)
                snapshots.emplace_back(ys[snapNext].lo, take(freeSums, running));
        }
        for (; centreNext < ys.size() && ys[centreNext].centre <= k; ++centreNext) {
            const AveragingWindow& w = ys[centreNext];
            if (cells && w.centre == k && w.holdsCentre() && (centres.empty() || centres.back().first != k)) {
                std::vector<PixelCell> row = takeRow();
                std::copy(cells, cells + width, row.begin());
                centres.emplace_back(k, std::move(row));
            }
        }
        if (cells && rowHeld[std::size_t(k)])
            addRow(running, cells, firstColumn, endColumn);
        for (; emitNext < ys.size() && ys[emitNext].hi <= k; ++emitNext) {
            emit(ys[emitNext]);
            sink(emitNext, out);
            release(emitNext + 1 < ys.size() ? &ys[emitNext + 1] : nullptr);
        }
        ++next;
    }

    void emit(const AveragingWindow& wy)
    {
        const ColumnSums* before = nullptr;
        for (const auto& [lo, sums] : snapshots)
            if (lo == wy.lo)
                before = &sums;
        const PixelCell* centre = nullptr;
        if (wy.holdsCentre()) {
            for (const auto& [index, row] : centres)
                if (index == wy.centre)
                    centre = row.data();
        }
        windowColumnSums(window, running, *before, centre, firstColumn, endColumn);
        bandSums();

        const std::uint32_t* wb = window.blue();
        const std::uint32_t* wg = window.green();
        const std::uint32_t* wr = window.red();
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const AveragingWindow& wx = xs[i];
            const Rgb64& hi = atBounds[hiIndex[i]];
            const Rgb64& lo = atBounds[loIndex[i]];
            std::uint64_t red = hi.red - lo.red, green = hi.green - lo.green, blue = hi.blue - lo.blue;
            std::uint64_t n = std::uint64_t(wx.length()) * std::uint64_t(wy.length());
            if (centre)
                n += std::uint64_t(wx.length());
            if (wx.holdsCentre()) {
                // The centre column's window sum holds the centre row twice already: the centre
                // cell would count 4 times, 2 too many.
                const auto p = std::size_t(wx.centre - 1);
                red += wr[p];
                green += wg[p];
                blue += wb[p];
                n += std::uint64_t(wy.length());
                if (centre) {
                    red -= 2u * centre[p].red;
                    green -= 2u * centre[p].green;
                    blue -= 2u * centre[p].blue;
                    n -= 1;
                }
            }
            sums[3 * i] = double(blue);
            sums[3 * i + 1] = double(green);
            sums[3 * i + 2] = double(red);
            counts[i] = double(n);
        }
        roundedMeans(out.data(), sums.data(), counts.data(), xs.size());
    }

    // Running sums along the columns of the window's column sums, noted at every bound.
    void bandSums()
    {
        Rgb64 run;
        atBounds[0] = run;
        const std::uint32_t* wb = window.blue();
        const std::uint32_t* wg = window.green();
        const std::uint32_t* wr = window.red();
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
            if (stretchRead[k]) {
                // The column of index q lies at p = q - 1.
                for (std::int64_t p = bounds[k]; p < bounds[k + 1]; ++p) {
                    run.blue += wb[p];
                    run.green += wg[p];
                    run.red += wr[p];
                }
            }
            atBounds[k + 1] = run;
        }
    }

    // After a target row: drop the copies and centre rows that no later target row uses.
    void release(const AveragingWindow* following)
    {
        while (!snapshots.empty() && (!following || snapshots.front().first < following->lo)) {
            freeSums.push_back(std::move(snapshots.front().second));
            snapshots.pop_front();
        }
        while (!centres.empty() && (!following || centres.front().first < following->centre)) {
            freeRows.push_back(std::move(centres.front().second));
            centres.pop_front();
        }
    }

    ColumnSums take(std::vector<ColumnSums>& pool, const ColumnSums& from)
    {
        if (pool.empty())
            return from;
        ColumnSums sums = std::move(pool.back());
        pool.pop_back();
        sums.words = from.words;
        return sums;
    }

    std::vector<PixelCell> takeRow()
    {
        if (freeRows.empty())
            return std::vector<PixelCell>(std::size_t(width));
        std::vector<PixelCell> row = std::move(freeRows.back());
        freeRows.pop_back();
        return row;
    }

    const std::int64_t width;
    const std::int64_t height;
    const std::vector<AveragingWindow> xs;
    const std::vector<AveragingWindow> ys;
    const RowSink sink;

    std::vector<std::int64_t> bounds;
    std::vector<std::size_t> loIndex, hiIndex;
    std::vector<bool> stretchRead;
    std::vector<Rgb64> atBounds;
    std::int64_t firstColumn = 0, endColumn = 0; // the columns any along window reads: [first, end)
    std::vector<bool> rowHeld;

    ColumnSums running;
    std::deque<std::pair<std::int64_t, ColumnSums>> snapshots; // by the first row of their windows
    std::deque<std::pair<std::int64_t, std::vector<PixelCell>>> centres; // by row index
    std::vector<ColumnSums> freeSums;
    std::vector<std::vector<PixelCell>> freeRows;
    ColumnSums window; // over the window of the target row under way, its centre row twice
    std::vector<double> sums, counts;
    std::vector<PixelCell> out;

    std::int64_t next = 1;
    std::size_t snapNext = 0, centreNext = 0, emitNext = 0;
};

AveragingFilter::AveragingFilter(std::int64_t alongUpper, std::int64_t acrossUpper,
    std::vector<AveragingWindow> along, std::vector<AveragingWindow> across, RowSink sink)
    : state_(std::make_unique<State>(
        alongUpper, acrossUpper, std::move(along), std::move(across), std::move(sink)))
{
}

AveragingFilter::~AveragingFilter() = default;

std::int64_t AveragingFilter::nextRow() const
{
    return state_->next;
}
bool AveragingFilter::wantsRow() const
{
    return state_->wantsRow();
}
void AveragingFilter::takeRow(const PixelCell* cells)
{
    state_->step(cells);
}
void AveragingFilter::skipRow()
{
    state_->step(nullptr);
}
bool AveragingFilter::finished() const
{
    return state_->emitNext >= state_->ys.size();
}

std::vector<AveragingWindow> mirroredWindows(std::vector<AveragingWindow> windows, std::int64_t upper)
{
    for (AveragingWindow& w : windows) {
        const std::int64_t lo = w.lo;
        w.lo = upper + 1 - w.hi;
        w.hi = upper + 1 - lo;
        w.centre = upper + 1 - w.centre;
    }
    return windows;
}

} // namespace thumbrix
