#include "ReducedRows.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace thumbrix::picture {

namespace {

// sum / count to nearest, halves to even, for sums of at most 255 × count. A division per
// channel was most of the reduction's time: for the counts of blocks up to 256 × 256 the quotient
// is a product and a shift instead, exact for such sums (the multiplier's error times the largest
// sum stays below one step of the shift).
class Mean {
public:
    explicit Mean(std::uint64_t count)
        : count_(count)
        , multiplier_(count <= kLargestByProduct ? ((std::uint64_t(1) << kShift) + count - 1) / count : 0)
    {
    }

    unsigned char operator()(std::uint64_t sum) const
    {
        const std::uint64_t q = multiplier_ ? (sum * multiplier_) >> kShift : sum / count_;
        const std::uint64_t r = sum - q * count_;
        return static_cast<unsigned char>(q + (2 * r > count_ || (2 * r == count_ && (q & 1))));
    }

private:
    static constexpr int kShift = 40;
    static constexpr std::uint64_t kLargestByProduct = 65535; // 255 × count² < 2^40

    std::uint64_t count_;
    std::uint64_t multiplier_;
};

// The means of every sum a block of `count` pixels can have, looked up: for the small blocks
// that most reductions take, one load a channel. Empty for a count of 0.
class MeanTable {
public:
    explicit MeanTable(std::uint64_t count)
    {
        if (count == 0)
            return;
        means_.resize(std::size_t(255 * count + 1));
        const Mean mean(count);
        for (std::size_t sum = 0; sum < means_.size(); ++sum)
            means_[sum] = mean(sum);
    }

    bool empty() const { return means_.empty(); }

    unsigned char operator()(std::uint64_t sum) const { return means_[std::size_t(sum)]; }

private:
    std::vector<unsigned char> means_;
};

// The largest block whose means are looked up: a table of 64 KiB.
constexpr std::uint64_t kLargestTabled = 256;

// One block's sums of blue, green and red, from its columns' sums.
template <typename Width>
inline void addBlock(const std::uint32_t* p, Width n, std::uint64_t& b, std::uint64_t& g, std::uint64_t& r)
{
    for (Width x = 0; x < n; ++x, p += 4) {
        b += p[0];
        g += p[1];
        r += p[2];
    }
}

// One block of `columns` columns to its mean, an opaque pixel.
template <typename Columns, typename MeanOf>
inline void blockMean(const std::uint32_t* p, Columns columns, unsigned char* out, const MeanOf& mean)
{
    std::uint64_t b = 0, g = 0, r = 0;
    addBlock(p, columns, b, g, r);
    out[0] = mean(b);
    out[1] = mean(g);
    out[2] = mean(r);
    out[3] = 0xFF;
}

// Each of `blocks` whole blocks of F columns to its mean; F known when compiled, so that the
// loop over a block's columns unrolls.
template <int F, typename MeanOf>
void wholeBlocks(const std::uint32_t* p, int blocks, unsigned char* out, const MeanOf& mean)
{
    for (int bx = 0; bx < blocks; ++bx, p += 4 * F, out += 4)
        blockMean(p, F, out, mean);
}

template <typename MeanOf>
void wholeBlocks(const std::uint32_t* p, int blocks, std::int64_t f, unsigned char* out, const MeanOf& mean)
{
    switch (f) {
    case 2:
        return wholeBlocks<2>(p, blocks, out, mean);
    case 3:
        return wholeBlocks<3>(p, blocks, out, mean);
    case 4:
        return wholeBlocks<4>(p, blocks, out, mean);
    default:
        break;
    }
    for (int bx = 0; bx < blocks; ++bx, p += 4 * f, out += 4)
        blockMean(p, f, out, mean);
}

} // namespace

QImage reducedPicture(RowSource& rows, int factor)
{
    const QSize stored = rows.storedSize();
    const std::int64_t f = factor;
    const int width = int((stored.width() + f - 1) / f), height = int((stored.height() + f - 1) / f);
    QImage reduced(width, height, QImage::Format_RGB32);
    if (reduced.isNull())
        throw std::bad_alloc();
    const std::size_t bytes = std::size_t(stored.width()) * 4;
    std::vector<unsigned char> row(bytes);
    // Each pixel's channels summed down the block's rows so far: a plain add over the row, which
    // the compiler makes wide; the blocks' sums across are taken once a block's rows are in. At
    // most 255 × factor each, so 32 bits hold them for any picture a reader hands out.
    std::vector<std::uint32_t> columns(bytes);
    const std::uint64_t wholeCount = std::uint64_t(f) * std::uint64_t(f);
    const MeanTable tabled(wholeCount <= kLargestTabled ? wholeCount : 0);
    // Blocks are counted from the top, whichever way the rows come: a bottom-up picture gives
    // the same pixels as the same picture stored top-down.
    for (int i = 0; i < stored.height(); ++i) {
        if (!rows.readRow(row.data()))
            return {};
        const unsigned char* in = row.data();
        std::uint32_t* sum = columns.data();
        for (std::size_t k = 0; k < bytes; ++k)
            sum[k] += in[k];
        const std::int64_t y = rows.bottomUp() ? stored.height() - 1 - i : i;
        const bool blockDone = rows.bottomUp() ? y % f == 0 : (y % f == f - 1 || y == stored.height() - 1);
        if (!blockDone)
            continue;
        const std::int64_t by = y / f;
        const std::int64_t rowsInBlock = std::min<std::int64_t>(f, stored.height() - by * f);
        unsigned char* out = reduced.scanLine(int(by));
        // The whole blocks across, then the narrower one at the right edge, if any.
        const int wholeAcross = int(stored.width() / f);
        const std::uint64_t count = std::uint64_t(f) * std::uint64_t(rowsInBlock);
        if (rowsInBlock == f && !tabled.empty())
            wholeBlocks(columns.data(), wholeAcross, f, out, tabled);
        else
            wholeBlocks(columns.data(), wholeAcross, f, out, Mean(count));
        if (wholeAcross < width) {
            const std::int64_t n = stored.width() - std::int64_t(wholeAcross) * f;
            blockMean(columns.data() + 4 * std::size_t(wholeAcross) * std::size_t(f), n, out + 4 * wholeAcross,
                      Mean(std::uint64_t(n) * std::uint64_t(rowsInBlock)));
        }
        std::fill(columns.begin(), columns.end(), 0);
    }
    return reduced;
}

} // namespace thumbrix::picture
