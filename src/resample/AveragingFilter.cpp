#include "AveragingFilter.h"

#include "picture/StreamLimits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

// Adding rows into the column sums and a target row's pass along them are most of the filter's
// work; where the processor has wider vectors they use them, chosen when the program starts (the
// result is the same to the bit).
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
//
// All sums are modular: a window's sum is a difference of two running sums, exact as long as the
// window's own sum fits. When every window's channel sums stay below 2^21 (small windows: almost
// every real shrink), the three channels share one 64-bit word per column, blue + green · 2^21 +
// red · 2^42; sums and differences of such words are exact in each part, so one chain of
// additions does the work of three. Larger windows keep a 32-bit array per channel and 64-bit
// band sums.

namespace {

// The sums are wide enough for the largest picture the limits let through (those of a picture
// read row by row, the larger ones). A window's column sum holds every row of the window and the
// centre row once more; a window sum every column sum of it and the centre column's once more.
constexpr std::uint64_t kSide = picture::kMaxStreamedSide;
constexpr std::uint64_t kMostInAColumn = (kSide + 1) * 255;
static_assert(kMostInAColumn <= std::numeric_limits<std::uint32_t>::max(), "column sums are 32 bits");
static_assert(
    (kSide + 1) * kMostInAColumn < (std::uint64_t(1) << 52), "window sums divide exactly in double");

inline std::uint8_t roundedMean(double sum, double n)
{
    // The quotient is correctly rounded and every window sum lies far below 2^52, so a quotient
    // that is not a half never rounds onto one: this is the exact mean, halves to even.
    return std::uint8_t(std::nearbyint(sum / n));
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

std::uint32_t word(const PixelCell* cells, std::int64_t p)
{
    std::uint32_t v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(cells) + 4 * p, 4);
    return v;
}

// Column sums with a 32-bit array per channel: the running sums and their copies.
struct ColumnSums {
    explicit ColumnSums(std::int64_t columns)
        : words(3 * std::size_t(columns))
        , width(std::size_t(columns))
    {
    }
    std::uint32_t* channel(int c) { return words.data() + std::size_t(c) * width; }
    const std::uint32_t* channel(int c) const { return words.data() + std::size_t(c) * width; }

    std::vector<std::uint32_t> words; // blue, then green, then red
    std::size_t width;
};

THUMBRIX_WIDE_VECTORS void addRow(std::uint32_t* __restrict blue, std::uint32_t* __restrict green,
    std::uint32_t* __restrict red, const PixelCell* cells, std::int64_t from, std::int64_t to)
{
    for (std::int64_t p = from; p < to; ++p) {
        const std::uint32_t v = word(cells, p);
        blue[p] += v & 0xFFu;
        green[p] += (v >> 8) & 0xFFu;
        red[p] += (v >> 16) & 0xFFu;
    }
}

void addRow(ColumnSums& sums, const PixelCell* cells, std::int64_t from, std::int64_t to)
{
    addRow(sums.channel(0), sums.channel(1), sums.channel(2), cells, from, to);
}

THUMBRIX_WIDE_VECTORS void difference(std::uint32_t* __restrict window,
    const std::uint32_t* __restrict running, const std::uint32_t* __restrict before, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        window[i] = running[i] - before[i];
}

// A target row's window sums, the three channels in one word per column.
struct PackedSums {
    static constexpr int kShift = 21;
    static constexpr std::uint64_t kMask = (std::uint64_t(1) << kShift) - 1;
    static constexpr std::uint64_t kLimit = std::uint64_t(1) << kShift;

    using Window = std::vector<std::uint64_t>;
    using Sum = std::uint64_t;

    static Window make(std::int64_t width) { return Window(std::size_t(width)); }
    static Sum cell(const PixelCell& c)
    {
        return c.blue | (std::uint64_t(c.green) << kShift) | (std::uint64_t(c.red) << (2 * kShift));
    }
    static Sum column(const Window& sums, std::size_t p) { return sums[p]; }
    static void split(Sum s, double* bgr)
    {
        bgr[0] = double(s & kMask);
        bgr[1] = double((s >> kShift) & kMask);
        bgr[2] = double(s >> (2 * kShift));
    }
};

THUMBRIX_WIDE_VECTORS void packedRunning(std::uint64_t* __restrict window, const std::uint32_t* __restrict rb,
    const std::uint32_t* __restrict rg, const std::uint32_t* __restrict rr, std::int64_t from,
    std::int64_t to)
{
    for (std::int64_t p = from; p < to; ++p)
        window[p] = std::uint64_t(rb[p]) | (std::uint64_t(rg[p]) << PackedSums::kShift)
            | (std::uint64_t(rr[p]) << (2 * PackedSums::kShift));
}

THUMBRIX_WIDE_VECTORS void packedWindow(std::uint64_t* __restrict window, const std::uint32_t* __restrict rb,
    const std::uint32_t* __restrict rg, const std::uint32_t* __restrict rr,
    const std::uint32_t* __restrict sb, const std::uint32_t* __restrict sg,
    const std::uint32_t* __restrict sr, std::int64_t from, std::int64_t to)
{
    for (std::int64_t p = from; p < to; ++p)
        window[p] = std::uint64_t(rb[p] - sb[p]) | (std::uint64_t(rg[p] - sg[p]) << PackedSums::kShift)
            | (std::uint64_t(rr[p] - sr[p]) << (2 * PackedSums::kShift));
}

THUMBRIX_WIDE_VECTORS void addPackedRow(
    std::uint64_t* __restrict window, const PixelCell* cells, std::int64_t from, std::int64_t to)
{
    for (std::int64_t p = from; p < to; ++p) {
        const std::uint32_t v = word(cells, p);
        window[p] += std::uint64_t(v & 0xFFu) | (std::uint64_t(v & 0xFF00u) << (PackedSums::kShift - 8))
            | (std::uint64_t(v & 0xFF0000u) << (2 * PackedSums::kShift - 16));
    }
}

// The column sums over one target row's window, its centre row (if any) counted twice: the running
// sums less those from before its first row (none where they started afresh there).
void windowSums(PackedSums::Window& window, const ColumnSums& running, const ColumnSums* before,
    const PixelCell* centre, std::int64_t from, std::int64_t to)
{
    if (before)
        packedWindow(window.data(), running.channel(0), running.channel(1), running.channel(2),
            before->channel(0), before->channel(1), before->channel(2), from, to);
    else
        packedRunning(window.data(), running.channel(0), running.channel(1), running.channel(2), from, to);
    if (centre)
        addPackedRow(window.data(), centre, from, to);
}

// Window sums with a 32-bit array per channel, for windows too large to share a word.
struct WideSums {
    using Window = ColumnSums;
    struct Sum {
        std::uint64_t bgr[3] = { 0, 0, 0 };
        Sum& operator+=(const Sum& o)
        {
            for (int c = 0; c < 3; ++c)
                bgr[c] += o.bgr[c];
            return *this;
        }
        Sum& operator-=(const Sum& o)
        {
            for (int c = 0; c < 3; ++c)
                bgr[c] -= o.bgr[c];
            return *this;
        }
        friend Sum operator-(Sum a, const Sum& b) { return a -= b; }
        friend Sum operator*(std::uint64_t k, Sum a)
        {
            for (int c = 0; c < 3; ++c)
                a.bgr[c] *= k;
            return a;
        }
    };

    static Window make(std::int64_t width) { return ColumnSums(width); }
    static Sum cell(const PixelCell& c) { return { { c.blue, c.green, c.red } }; }
    static Sum column(const Window& sums, std::size_t p)
    {
        return { { sums.channel(0)[p], sums.channel(1)[p], sums.channel(2)[p] } };
    }
    static void split(const Sum& s, double* bgr)
    {
        for (int c = 0; c < 3; ++c)
            bgr[c] = double(s.bgr[c]);
    }
};

void windowSums(ColumnSums& window, const ColumnSums& running, const ColumnSums* before,
    const PixelCell* centre, std::int64_t from, std::int64_t to)
{
    // All three channels at once: they lie one behind the other.
    if (before)
        difference(window.words.data(), running.words.data(), before->words.data(), window.words.size());
    else
        window.words = running.words;
    if (centre)
        addRow(window, centre, from, to);
}

} // namespace

struct AveragingFilter::Stepper {
    virtual ~Stepper() = default;
    virtual void step(const PixelCell* cells) = 0;
    std::int64_t next = 1;
    std::int64_t height = 0;
    std::vector<bool> rowHeld;
    std::size_t emitNext = 0;
    std::size_t targetRows = 0;
};

namespace {

template <typename Sums> class Filter final : public AveragingFilter::Stepper {
public:
    using Window = typename Sums::Window;
    using Sum = typename Sums::Sum;

    Filter(std::int64_t alongUpper, std::int64_t acrossUpper, std::vector<AveragingWindow> along,
        std::vector<AveragingWindow> across, AveragingFilter::RowSink rowSink)
        : width_(std::max<std::int64_t>(alongUpper, 0))
        , xs_(std::move(along))
        , ys_(std::move(across))
        , sink_(std::move(rowSink))
        , running_(width_)
        , window_(Sums::make(width_))
        , sums_(3 * xs_.size())
        , counts_(xs_.size())
        , out_(xs_.size())
    {
        height = std::max<std::int64_t>(acrossUpper, 0);
        targetRows = ys_.size();
        planColumns();
        planRows();
    }

    void step(const PixelCell* cells) override
    {
        const std::int64_t k = next;
        // Target rows whose window starts here: the column sums before this row.
        for (; snapNext_ < ys_.size() && ys_[snapNext_].lo <= k; ++snapNext_) {
            const std::int64_t lo = ys_[snapNext_].lo;
            if (!snapshots_.empty() && snapshots_.back().first == lo)
                continue;
            if (snapshots_.empty()) {
                // No window under way holds an earlier row: start the sums afresh instead.
                for (int c = 0; c < 3; ++c)
                    std::fill(running_.channel(c) + firstColumn_, running_.channel(c) + endColumn_, 0u);
                snapshots_.emplace_back(lo, ColumnSums(0));
            } else {
                snapshots_.emplace_back(lo, copyOfRunning());
            }
        }
        for (; centreNext_ < ys_.size() && ys_[centreNext_].centre <= k; ++centreNext_) {
            const AveragingWindow& w = ys_[centreNext_];
            if (cells && w.centre == k && w.holdsCentre()
                && (centres_.empty() || centres_.back().first != k)) {
                std::vector<PixelCell> row = freeRow();
                std::copy(cells, cells + width_, row.begin());
                centres_.emplace_back(k, std::move(row));
            }
        }
        if (cells && rowHeld[std::size_t(k)])
            addRow(running_, cells, firstColumn_, endColumn_);
        for (; emitNext < ys_.size() && ys_[emitNext].hi <= k; ++emitNext) {
            finishRow(ys_[emitNext]);
            sink_(emitNext, out_);
            release(emitNext + 1 < ys_.size() ? &ys_[emitNext + 1] : nullptr);
        }
        ++next;
    }

private:
    // The bounds lo - 1 and hi of all along windows, sorted; the stretch after bound k up to
    // bound k + 1 is read only when some window holds it.
    void planColumns()
    {
        std::vector<std::int64_t> bounds;
        for (const AveragingWindow& w : xs_) {
            bounds.push_back(w.lo - 1);
            bounds.push_back(w.hi);
        }
        std::sort(bounds.begin(), bounds.end());
        bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
        const auto indexOf = [&](std::int64_t bound) {
            return std::size_t(std::lower_bound(bounds.begin(), bounds.end(), bound) - bounds.begin());
        };
        std::vector<int> opened(bounds.size() + 1, 0);
        for (const AveragingWindow& w : xs_) {
            Column c;
            c.lo = indexOf(w.lo - 1);
            c.hi = indexOf(w.hi);
            c.length = std::uint64_t(w.length());
            c.centre = w.holdsCentre() ? std::size_t(w.centre - 1) : kNoCentre;
            columns_.push_back(c);
            ++opened[c.lo];
            --opened[c.hi];
        }
        int open = 0;
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
            open += opened[k];
            if (open > 0)
                stretches_.push_back({ bounds[k], bounds[k + 1], k + 1 });
        }
        atBounds_.resize(bounds.size());
        if (!bounds.empty()) {
            firstColumn_ = bounds.front();
            endColumn_ = bounds.back();
        }
    }

    // Which rows some across window holds.
    void planRows()
    {
        std::vector<int> opened(std::size_t(height) + 2, 0);
        for (const AveragingWindow& w : ys_) {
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

    void finishRow(const AveragingWindow& wy)
    {
        const ColumnSums* before = nullptr;
        for (const auto& [lo, sums] : snapshots_)
            if (lo == wy.lo && sums.width != 0)
                before = &sums;
        const PixelCell* centre = nullptr;
        if (wy.holdsCentre()) {
            for (const auto& [index, row] : centres_)
                if (index == wy.centre)
                    centre = row.data();
        }
        windowSums(window_, running_, before, centre, firstColumn_, endColumn_);
        bandSums();

        const std::uint64_t rows = std::uint64_t(wy.length());
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const Column& c = columns_[i];
            Sum sum = atBounds_[c.hi] - atBounds_[c.lo];
            std::uint64_t n = c.length * (centre ? rows + 1 : rows);
            if (c.centre != kNoCentre) {
                // The centre column's window sum holds the centre row twice already: the centre
                // cell would count 4 times, 2 too many.
                sum += Sums::column(window_, c.centre);
                n += rows;
                if (centre) {
                    sum -= 2u * Sums::cell(centre[c.centre]);
                    n -= 1;
                }
            }
            Sums::split(sum, &sums_[3 * i]);
            counts_[i] = double(n);
        }
        roundedMeans(out_.data(), sums_.data(), counts_.data(), columns_.size());
    }

    // Running sums along the columns of the window's column sums, noted at every bound.
    void bandSums()
    {
        Sum run {};
        std::size_t noted = 0;
        for (const Stretch& s : stretches_) {
            // Bounds between stretches that are read keep the sum so far.
            for (; noted < s.endBound; ++noted)
                atBounds_[noted] = run;
            for (std::int64_t p = s.from; p < s.to; ++p)
                run += Sums::column(window_, std::size_t(p));
            atBounds_[noted++] = run;
        }
        for (; noted < atBounds_.size(); ++noted)
            atBounds_[noted] = run;
    }

    // After a target row: drop the copies and centre rows that no later target row uses.
    void release(const AveragingWindow* following)
    {
        while (!snapshots_.empty() && (!following || snapshots_.front().first < following->lo)) {
            if (snapshots_.front().second.width != 0)
                freeSums_.push_back(std::move(snapshots_.front().second));
            snapshots_.pop_front();
        }
        while (!centres_.empty() && (!following || centres_.front().first < following->centre)) {
            freeRows_.push_back(std::move(centres_.front().second));
            centres_.pop_front();
        }
    }

    ColumnSums copyOfRunning()
    {
        if (freeSums_.empty())
            return running_;
        ColumnSums copy = std::move(freeSums_.back());
        freeSums_.pop_back();
        copy = running_;
        return copy;
    }

    std::vector<PixelCell> freeRow()
    {
        if (freeRows_.empty())
            return std::vector<PixelCell>(std::size_t(width_));
        std::vector<PixelCell> row = std::move(freeRows_.back());
        freeRows_.pop_back();
        return row;
    }

    static constexpr std::size_t kNoCentre = ~std::size_t(0);
    // An along window: its bounds' indexes, its length and its centre's column (if it holds it).
    struct Column {
        std::size_t lo = 0, hi = 0;
        std::uint64_t length = 0;
        std::size_t centre = kNoCentre;
    };
    // Columns from..to - 1 lie between two bounds and some window reads them; the sum after them
    // is noted at bound index endBound.
    struct Stretch {
        std::int64_t from = 0, to = 0;
        std::size_t endBound = 0;
    };

    const std::int64_t width_;
    const std::vector<AveragingWindow> xs_;
    const std::vector<AveragingWindow> ys_;
    const AveragingFilter::RowSink sink_;

    std::vector<Column> columns_;
    std::vector<Stretch> stretches_;
    std::vector<Sum> atBounds_;
    std::int64_t firstColumn_ = 0, endColumn_ = 0; // the columns any along window reads: [first, end)

    ColumnSums running_;
    Window window_; // over the window of the target row under way, its centre row twice
    // The running sums from just before the first row of their windows, by that row; none (width
    // 0) where the sums started afresh there.
    std::deque<std::pair<std::int64_t, ColumnSums>> snapshots_;
    std::deque<std::pair<std::int64_t, std::vector<PixelCell>>> centres_; // by row index
    std::vector<ColumnSums> freeSums_;
    std::vector<std::vector<PixelCell>> freeRows_;
    std::vector<double> sums_, counts_;
    std::vector<PixelCell> out_;

    std::size_t snapNext_ = 0, centreNext_ = 0;
};

// Whether every window's channel sums stay below 2^21, where they may share a word: a channel
// sum is at most 255 times the window's weights, which are below (columns + 1) × (rows + 1).
bool smallWindows(const std::vector<AveragingWindow>& along, const std::vector<AveragingWindow>& across)
{
    std::uint64_t columns = 0, rows = 0;
    for (const AveragingWindow& w : along)
        columns = std::max(columns, std::uint64_t(w.length()));
    for (const AveragingWindow& w : across)
        rows = std::max(rows, std::uint64_t(w.length()));
    return 255 * (columns + 1) * (rows + 1) < PackedSums::kLimit;
}

} // namespace

AveragingFilter::AveragingFilter(std::int64_t alongUpper, std::int64_t acrossUpper,
    std::vector<AveragingWindow> along, std::vector<AveragingWindow> across, RowSink sink)
{
    if (smallWindows(along, across))
        stepper_ = std::make_unique<Filter<PackedSums>>(
            alongUpper, acrossUpper, std::move(along), std::move(across), std::move(sink));
    else
        stepper_ = std::make_unique<Filter<WideSums>>(
            alongUpper, acrossUpper, std::move(along), std::move(across), std::move(sink));
}

AveragingFilter::~AveragingFilter() = default;

bool AveragingFilter::wantsRow() const
{
    return stepper_->next <= stepper_->height && stepper_->rowHeld[std::size_t(stepper_->next)];
}

void AveragingFilter::takeRow(const PixelCell* cells)
{
    stepper_->step(cells);
}
void AveragingFilter::skipRow()
{
    stepper_->step(nullptr);
}
bool AveragingFilter::finished() const
{
    return stepper_->emitNext >= stepper_->targetRows;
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
