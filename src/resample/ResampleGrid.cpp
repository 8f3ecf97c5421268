#include "ResampleGrid.h"

#include "AveragingWindow.h"

#include <array>
#include <limits>

namespace thumbrix {

namespace {

// The weighted window sum is split into parts that prefix sums give in constant time:
//   every window cell once, plus the centre column's cells (G, summed down the rows),
//   plus the centre row's cells, minus the centre cell once more when it is in the window.
// Weights: window cell 1, centre column or row 2, centre cell 2.

template <typename Sum>
struct Rgb {
    Sum red = 0, green = 0, blue = 0;
};

std::uint8_t roundedMean(std::uint64_t sum, std::uint64_t n)
{
    // Halves go to the even neighbour.
    std::uint64_t q = sum / n;
    const std::uint64_t twiceRest = 2 * (sum - q * n);
    if (twiceRest > n || (twiceRest == n && (q & 1)))
        ++q;
    return std::uint8_t(q);
}

// Sum is the type of the running column sums: 32 bits whenever the whole picture's weighted
// total fits, which halves the working memory for all but the largest pictures. Wrapping sums
// would still give exact differences, but they never wrap here.
template <typename Sum>
void resample(const PixelGrid& source, PixelGrid& target, const std::vector<AveragingWindow>& xs,
              const std::vector<AveragingWindow>& ys)
{
    const std::int64_t W = source.upperX();
    const std::int64_t H = source.upperY();
    const std::size_t columns = xs.size();

    // column[y][i]: the sum over source rows 1..y of window row band i plus its centre cell.
    std::vector<Rgb<Sum>> column(std::size_t(H + 1) * columns);
    std::vector<Rgb<std::uint32_t>> rowPrefix(std::size_t(W + 1));

    for (std::int64_t y = 1; y <= H; ++y) {
        const PixelCell* cells = source.row(y);
        Rgb<std::uint32_t> run;
        for (std::int64_t x = 1; x <= W; ++x) {
            run.red += cells[x].red;
            run.green += cells[x].green;
            run.blue += cells[x].blue;
            rowPrefix[std::size_t(x)] = run;
        }
        const Rgb<Sum>* above = column.data() + std::size_t(y - 1) * columns;
        Rgb<Sum>* here = column.data() + std::size_t(y) * columns;
        for (std::size_t i = 0; i < columns; ++i) {
            const AveragingWindow& w = xs[i];
            const Rgb<std::uint32_t>& hi = rowPrefix[std::size_t(w.hi)];
            const Rgb<std::uint32_t>& lo = rowPrefix[std::size_t(w.lo - 1)];
            Sum red = Sum(hi.red - lo.red), green = Sum(hi.green - lo.green), blue = Sum(hi.blue - lo.blue);
            if (w.holdsCentre()) {
                red += cells[w.centre].red;
                green += cells[w.centre].green;
                blue += cells[w.centre].blue;
            }
            here[i] = {Sum(above[i].red + red), Sum(above[i].green + green), Sum(above[i].blue + blue)};
        }
    }

    for (std::size_t j = 0; j < ys.size(); ++j) {
        const AveragingWindow& wy = ys[j];
        const Rgb<Sum>* top = column.data() + std::size_t(wy.lo - 1) * columns;
        const Rgb<Sum>* bottom = column.data() + std::size_t(wy.hi) * columns;
        const Rgb<Sum>* centreAbove = column.data() + std::size_t(wy.centre - 1) * columns;
        const Rgb<Sum>* centreRow = column.data() + std::size_t(wy.centre) * columns;
        for (std::size_t i = 0; i < columns; ++i) {
            const AveragingWindow& wx = xs[i];
            std::uint64_t red = std::uint64_t(Sum(bottom[i].red - top[i].red));
            std::uint64_t green = std::uint64_t(Sum(bottom[i].green - top[i].green));
            std::uint64_t blue = std::uint64_t(Sum(bottom[i].blue - top[i].blue));
            std::uint64_t n = std::uint64_t(wx.length()) * std::uint64_t(wy.length());
            if (wx.holdsCentre())
                n += std::uint64_t(wy.length());
            if (wy.holdsCentre()) {
                // The centre row's band: its G minus the centre cell G holds, which the centre
                // column already counts twice.
                red += std::uint64_t(Sum(centreRow[i].red - centreAbove[i].red));
                green += std::uint64_t(Sum(centreRow[i].green - centreAbove[i].green));
                blue += std::uint64_t(Sum(centreRow[i].blue - centreAbove[i].blue));
                n += std::uint64_t(wx.length());
                if (wx.holdsCentre()) {
                    const PixelCell& centre = source(wx.centre, wy.centre);
                    red -= 2u * centre.red;
                    green -= 2u * centre.green;
                    blue -= 2u * centre.blue;
                    n -= 1;
                }
            }
            PixelCell& out = target(std::int64_t(i), std::int64_t(j));
            out.red = roundedMean(red, n);
            out.green = roundedMean(green, n);
            out.blue = roundedMean(blue, n);
        }
    }
}

} // namespace

void ResampleGrid(const PixelGrid& source, PixelGrid& target, std::int32_t Rate)
{
    const std::int64_t W = source.upperX();
    const std::int64_t H = source.upperY();
    if (W < 1 || H < 1 || target.upperX() < 1 || target.upperY() < 1)
        return;
    const float r = averagingRateFraction(Rate);
    const auto xs = averagingWindows(W, target.upperX(), r);
    const auto ys = averagingWindows(H, target.upperY(), r);

    // The largest column sum: every row of a band as wide as the picture, plus a centre cell.
    const double largest = double(W + 1) * double(H) * 255.0;
    if (largest < double(std::numeric_limits<std::uint32_t>::max()))
        resample<std::uint32_t>(source, target, xs, ys);
    else
        resample<std::uint64_t>(source, target, xs, ys);
}

} // namespace thumbrix
