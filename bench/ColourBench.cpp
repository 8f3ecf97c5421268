// The colour step's conversion of one 4000-pixel row, as the averaging method meets it: the row
// hot in the caches, straight after its decode.
//   build-rel/bench/colour_bench

#include "picture/MatrixShaper.h"

#include <benchmark/benchmark.h>

#include <lcms2.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <random>
#include <vector>

using namespace thumbrix;

namespace {

constexpr int kWidth = 4000;

// A photograph's row: smooth runs of colour with a little noise, alpha opaque.
std::vector<unsigned char> photoRow()
{
    std::vector<unsigned char> row(std::size_t(kWidth) * 4);
    std::mt19937 rng(7);
    for (int x = 0; x < kWidth; ++x) {
        const int noise = int(rng() % 9) - 4;
        row[std::size_t(x) * 4 + 0] = static_cast<unsigned char>(std::clamp(40 + x / 25 + noise, 0, 255));
        row[std::size_t(x) * 4 + 1] = static_cast<unsigned char>(std::clamp(200 - x / 30 + noise, 0, 255));
        row[std::size_t(x) * 4 + 2] = static_cast<unsigned char>((x * 7 / 40 + noise) & 0xFF);
        row[std::size_t(x) * 4 + 3] = 0xFF;
    }
    return row;
}

void BM_MatrixShaper(benchmark::State& state, const char* path, picture::ShaperLoop loop)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the profile is not installed (libgs-common)");
        return;
    }
    const QByteArray icc = file.readAll();
    cmsHPROFILE profile = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const auto conversion = picture::matrixShaperConversion(profile, srgb, loop);
    cmsCloseProfile(profile);
    cmsCloseProfile(srgb);
    if (!conversion) {
        state.SkipWithError("not a matrix-shaper profile, or no AVX-512 loop on this processor");
        return;
    }
    const std::vector<unsigned char> source = photoRow();
    std::vector<unsigned char> row = source;
    for (auto _ : state) {
        // Converted in place, as the rows are: start from the same bytes each time.
        std::copy(source.begin(), source.end(), row.begin());
        conversion->convertRow(row.data(), kWidth);
        benchmark::DoNotOptimize(row.data());
    }
    state.counters["ns/pixel"] = benchmark::Counter(double(kWidth),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_MatrixShaper, AdobeRgb, "/usr/share/color/icc/ghostscript/a98.icc", picture::ShaperLoop::Fastest);
BENCHMARK_CAPTURE(BM_MatrixShaper, RommRgb, "/usr/share/color/icc/ghostscript/rommrgb.icc", picture::ShaperLoop::Fastest);
BENCHMARK_CAPTURE(BM_MatrixShaper, AdobeRgbPortable, "/usr/share/color/icc/ghostscript/a98.icc",
    picture::ShaperLoop::Portable);
BENCHMARK_CAPTURE(BM_MatrixShaper, RommRgbPortable, "/usr/share/color/icc/ghostscript/rommrgb.icc",
    picture::ShaperLoop::Portable);

} // namespace

BENCHMARK_MAIN();
