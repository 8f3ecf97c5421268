// The averaging filter alone, beside its reference loop and a memory-bound floor.
//   build/bench/resample_bench --benchmark_counters_tabular=true

#include "resample/PixelGrid.h"
#include "resample/ResampleGrid.h"

#include "ResampleGridReference.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace thumbrix;

namespace {

// Times two versions of the filter over one shared picture of random colours, beside a plain sum
// over the same cells. The picture is made on first use and only read after that, so each
// benchmark meets the same input. All of them report their speed in source pixels, whatever the
// target size, so the figures can be set side by side.
constexpr int kW = 4000;
constexpr int kH = 3000;

const PixelGrid& photo()
{
    static const PixelGrid grid = [] {
        PixelGrid g(kW, kH);
        std::mt19937 rng(1);
        for (std::int64_t y = 1; y <= kH; ++y)
            for (std::int64_t x = 1; x <= kW; ++x) {
                // One draw fills three channels and its top byte is dropped: 0x12345678 gives
                // 0x78, 0x56 and 0x34. The fixed seed repeats the picture in every run.
                const std::uint32_t v = rng();
                g(x, y) = { std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), 0 };
            }
        return g;
    }();
    return grid;
}

void setRate(benchmark::State& state)
{
    // Each iteration counts as 4000 * 3000 / 1e6 = 12 megapixels, so one of 10 ms shows as 1200.
    state.counters["source_Mpx/s"]
        = benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Floor(benchmark::State& state)
{
    const PixelGrid& source = photo();
    for (auto _ : state) {
        // Needs 64 bits: a cell adds up to 765, and 12 million cells up to 9.18 billion.
        std::uint64_t sum = 0;
        for (std::int64_t y = 1; y <= kH; ++y) {
            // Rows are counted from 1, but the cells behind this pointer from 0.
            const PixelCell* row = source.row(y);
            for (std::int64_t p = 0; p < kW; ++p)
                sum += row[p].red + row[p].green + row[p].blue;
        }
        benchmark::DoNotOptimize(sum);
    }
    setRate(state);
}

template <void (*Resample)(const PixelGrid&, PixelGrid&, std::int32_t)>
void BM_Resample(benchmark::State& state)
{
    const PixelGrid& source = photo();
    const std::int64_t tw = state.range(0), th = state.range(1);
    const std::int32_t rate = std::int32_t(state.range(2));
    for (auto _ : state) {
        // Made anew in each iteration, so its construction is timed along with the filter.
        PixelGrid target(tw, th);
        Resample(source, target, rate);
        benchmark::DoNotOptimize(target(1, 1));
    }
    setRate(state);
}

void sizesAndRates(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "tw", "th", "rate" });
    for (const auto& [tw, th] : { std::pair { 64, 64 }, std::pair { 640, 480 } })
        for (const int rate : { 1, 40, 100 })
            b->Args({ tw, th, rate });
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample<resampleGrid>)->Name("ResampleGrid")->Apply(sizesAndRates);
BENCHMARK(BM_Resample<resampleGridReference>)
    ->Name("ResampleGridReference")
    ->Apply(sizesAndRates)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
