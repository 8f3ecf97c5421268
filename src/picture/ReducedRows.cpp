#include "ReducedRows.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace thumbrix::picture {

namespace {

// sum / count to nearest, halves to even.
inline unsigned char mean(std::uint64_t sum, std::uint64_t count)
{
    const std::uint64_t q = sum / count, r = sum % count;
    return static_cast<unsigned char>(q + (2 * r > count || (2 * r == count && (q & 1))));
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
    std::vector<unsigned char> row(std::size_t(stored.width()) * 4);
    std::vector<std::uint64_t> sums(std::size_t(width) * 3);
    // Blocks are counted from the top, whichever way the rows come: a bottom-up picture gives
    // the same pixels as the same picture stored top-down.
    for (int i = 0; i < stored.height(); ++i) {
        if (!rows.readRow(row.data()))
            return {};
        const unsigned char* p = row.data();
        for (int bx = 0; bx < width; ++bx) {
            const std::int64_t n = std::min<std::int64_t>(f, stored.width() - bx * f);
            std::uint64_t b = 0, g = 0, r = 0;
            for (std::int64_t x = 0; x < n; ++x, p += 4) {
                b += p[0];
                g += p[1];
                r += p[2];
            }
            sums[3 * std::size_t(bx)] += b;
            sums[3 * std::size_t(bx) + 1] += g;
            sums[3 * std::size_t(bx) + 2] += r;
        }
        const std::int64_t y = rows.bottomUp() ? stored.height() - 1 - i : i;
        const bool blockDone = rows.bottomUp() ? y % f == 0 : (y % f == f - 1 || y == stored.height() - 1);
        if (!blockDone)
            continue;
        const std::int64_t by = y / f;
        const std::int64_t rowsInBlock = std::min<std::int64_t>(f, stored.height() - by * f);
        unsigned char* out = reduced.scanLine(int(by));
        for (int bx = 0; bx < width; ++bx, out += 4) {
            const std::uint64_t count
                = std::uint64_t(std::min<std::int64_t>(f, stored.width() - bx * f)) * rowsInBlock;
            out[0] = mean(sums[3 * std::size_t(bx)], count);
            out[1] = mean(sums[3 * std::size_t(bx) + 1], count);
            out[2] = mean(sums[3 * std::size_t(bx) + 2], count);
            out[3] = 0xFF;
        }
        std::fill(sums.begin(), sums.end(), 0);
    }
    return reduced;
}

} // namespace thumbrix::picture
