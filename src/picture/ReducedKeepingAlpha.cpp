/*
 * Reduces a picture by a whole factor in one pass over its rows, giving the colours laid over
 * white and, apart from them, the mean alpha of each block. A wrapper stands between the row
 * source and reducedPicture: as each row is pulled through it, the alpha is summed first and the
 * row then blended. The alpha picture is complete only once reducedPicture has read the last row,
 * so it is taken after that.
 */
#include "ReducedKeepingAlpha.h"

#include "AlphaOver.h"
#include "ReducedRows.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace thumbrix::picture {

namespace {

// Rounds to nearest, a tie to the even neighbour: 5 / 2 gives 2, 7 / 2 gives 4. The count must not
// be zero.
inline int mean(std::uint64_t sum, std::uint64_t count)
{
    const std::uint64_t q = sum / count, r = sum % count;
    return int(q + (2 * r > count || (2 * r == count && (q & 1))));
}

// The rows laid over white, for reducedPicture; on the way each row's alpha goes into block sums
// of the same blocks, counted from the top as reducedPicture counts them.
class AlphaSplitRows final : public RowSource {
public:
    AlphaSplitRows(RowSource& rows, int factor)
        : rows_(rows)
        , factor_(factor)
        , alpha_(int((rows.storedSize().width() + factor - 1) / factor),
              int((rows.storedSize().height() + factor - 1) / factor), QImage::Format_RGB32)
        , sums_(std::size_t(alpha_.width()))
    {
        if (alpha_.isNull())
            throw std::bad_alloc();
    }
    QSize storedSize() const override { return rows_.storedSize(); }
    bool bottomUp() const override { return rows_.bottomUp(); }
    bool readRow(unsigned char* pixels) override
    {
        if (!rows_.readRow(pixels))
            return false;
        // Must come before the blend, which works on the same buffer.
        addAlpha(pixels);
        alphaOverBackground(pixels, rows_.storedSize().width(), qRgb(255, 255, 255));
        return true;
    }
    bool skipRow() override { return rows_.skipRow(); }
    QString error() const override { return rows_.error(); }

    QImage takeAlpha() { return std::move(alpha_); }

private:
    void addAlpha(const unsigned char* pixels)
    {
        const QSize stored = rows_.storedSize();
        const std::int64_t f = factor_;
        // The last block may be narrower: a width of 10 at factor 4 makes blocks of 4, 4 and 2
        // pixels.
        for (int bx = 0; bx < alpha_.width(); ++bx) {
            const std::int64_t end = std::min<std::int64_t>((bx + 1) * f, stored.width());
            for (std::int64_t x = bx * f; x < end; ++x)
                sums_[std::size_t(bx)] += pixels[4 * x + 3];
        }
        const std::int64_t y = rows_.bottomUp() ? stored.height() - 1 - read_ : read_;
        ++read_;
        // A block ends at its top row when read from the bottom, else at its bottom row or the
        // picture's last. With 10 rows at factor 4, that is y = 8, 4, 0 or y = 3, 7, 9.
        const bool blockDone = rows_.bottomUp() ? y % f == 0 : (y % f == f - 1 || y == stored.height() - 1);
        if (!blockDone)
            return;
        const std::int64_t by = y / f;
        // Edge blocks are divided by the pixels they really hold, so a short one is not made more
        // transparent.
        const std::int64_t rowsInBlock = std::min<std::int64_t>(f, stored.height() - by * f);
        auto* out = reinterpret_cast<QRgb*>(alpha_.scanLine(int(by)));
        for (int bx = 0; bx < alpha_.width(); ++bx) {
            const std::uint64_t count
                = std::uint64_t(std::min<std::int64_t>(f, stored.width() - bx * f)) * rowsInBlock;
            const int a = mean(sums_[std::size_t(bx)], count);
            out[bx] = qRgb(a, a, a);
        }
        std::fill(sums_.begin(), sums_.end(), 0);
    }

    RowSource& rows_;
    const int factor_;
    // Declared before sums_, whose length comes from its width: members are initialised in this
    // order.
    QImage alpha_;
    std::vector<std::uint64_t> sums_;
    std::int64_t read_ = 0;
};

} // namespace

ReducedWithAlpha reducedPictureKeepingAlpha(RowSource& rows, int factor)
{
    if (!rows.hasAlpha())
        return { reducedPicture(rows, factor), {} };
    AlphaSplitRows split(rows, factor);
    QImage overWhite = reducedPicture(split, factor);
    // After a failed reduction the alpha may be only partly filled, so neither picture is
    // returned.
    if (overWhite.isNull())
        return {};
    return { std::move(overWhite), split.takeAlpha() };
}

} // namespace thumbrix::picture
