// One file through the conversion: a 12-megapixel JPEG and BMP to 64 × 64 and 640 × 480.
//   build/bench/convert_bench
// The JPEG is made from noise over gradients, so it does not compress into triviality.

#include "ConvertPath.h"
#include "convert/ConvertPicture.h"
#include "convert/OutputStamp.h"
#include "convert/ResampleSettings.h"
#include "host/MemoryPolicy.h"
#include "picture/BmpWriter.h"
#include "picture/PictureDecoder.h"
#include "resample/DrawResized.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

using namespace thumbrix;

namespace {

// The folder is made at the first call and removed with its contents when the process ends. Source
// pictures and results share it.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Makes the source file at the first call for a format and only names it after that: "JPEG" gives
// photo.jpeg. The benchmarks call this ahead of their loops, so that making the file is not timed.
QString picture(const char* format)
{
    const QString path = folder().filePath(QStringLiteral("photo.") + QString::fromLatin1(format).toLower());
    if (!QFileInfo::exists(path)) {
        QImage image(4000, 3000, QImage::Format_RGB32);
        // The fixed seed gives the same pixels in each run, so that timings can be compared.
        std::mt19937 rng(1);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int n = int(rng() % 32);
                // Red and green share one noise value and can wrap: at x = 3999 the gradient is
                // 249, and noise of 31 makes 280, stored as 24. Blue has no noise and ends at 6998
                // / 28 = 249.
                line[x] = qRgb((x / 16 + n) % 256, (y / 12 + n) % 256, (x + y) / 28 % 256);
            }
        }
        image.save(path, format, 90);
    }
    return path;
}

Settings settingsFor(int w, int h, int commit)
{
    Settings s;
    s.width = w;
    s.height = h;
    s.stretch = 1;
    s.commit = std::int16_t(commit);
    s.rate = 40;
    s.prefix = QStringLiteral("tx_"); // never over the source
    s.sameFolder = 1;
    s.folderName = folder().path();
    return s;
}

// The whole conversion as a drop runs it: decode (reduced for the plain method), draw, save.
void BM_GetPicture(benchmark::State& state, const char* format, int commit)
{
    const QString path = picture(format);
    const Settings s = settingsFor(int(state.range(0)), int(state.range(1)), commit);
    picture::PictureSurface loadPic, view;
    // The output of the first round holds what every later one would write: asked whether it may
    // be kept, each would pass it over and time nothing.
    const auto output = outputPathFor(path, s, host::systemClock, host::kPathSeparator);
    if (!output) {
        state.SkipWithError("no output name");
        return;
    }
    for (auto _ : state) {
        const ConversionResult r = convertFile(path, *output, s, loadPic, view, OutputCheck::Done);
        if (r.outcome != ConversionResult::Outcome::Converted)
            state.SkipWithError(qPrintable(r.error));
    }
}

// The plain method with the decoder at full scale, for comparison.
void BM_PlainFullDecode(benchmark::State& state)
{
    const QString path = picture("JPEG");
    const Settings s = settingsFor(int(state.range(0)), int(state.range(1)), 0);
    picture::PictureSurface loadPic, view;
    for (auto _ : state) {
        picture::LoadedPicture p = picture::loadPicture(path, loadPic.background());
        loadPic.setPicture(std::move(p.image), p.fullSize);
        if (!drawResized(targetSize(s), resampleMethod(s), s.rate, loadPic, view))
            state.SkipWithError("not enough memory");
        benchmark::DoNotOptimize(picture::saveBmp(view.image(), folder().filePath("full.bmp")));
    }
}

// The stamp of a 640 × 480 output: its digest over the output's bytes, as every first run takes.
void BM_OutputStamp(benchmark::State& state)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(qRgb(10, 120, 230));
    const QByteArray bytes = picture::encodeBmp24(image);
    // Any file long unchanged will do as the source: only its identity is taken.
    const OutputStamp stamp(
        QCoreApplication::applicationFilePath(), settingsFor(640, 480, 1), qRgb(255, 255, 255));
    if (!stamp.usable())
        state.SkipWithError("the source's identity is not settled");
    for (auto _ : state)
        benchmark::DoNotOptimize(stamp.attributeFor(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_OutputStamp)->Unit(benchmark::kMicrosecond);

void sizes(benchmark::internal::Benchmark* b)
{
    // The two numbers of each Args reach the benchmarks as range(0) and range(1).
    b->ArgNames({ "w", "h" })
        ->Args({ 64, 64 })
        ->Args({ 640, 480 })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
}

BENCHMARK_CAPTURE(BM_GetPicture, jpeg_plain, "JPEG", 0)->Apply(sizes);
// The name puts this beside jpeg_plain, so that a filter on BM_GetPicture runs both.
BENCHMARK(BM_PlainFullDecode)->Name("BM_GetPicture/jpeg_plain_full_decode")->Apply(sizes);
BENCHMARK_CAPTURE(BM_GetPicture, jpeg_average, "JPEG", 1)->Apply(sizes);
BENCHMARK_CAPTURE(BM_GetPicture, bmp_plain, "BMP", 0)->Apply(sizes);
BENCHMARK_CAPTURE(BM_GetPicture, bmp_average, "BMP", 1)->Apply(sizes);

} // namespace

int main(int argc, char** argv)
{
    // Called before the first picture is allocated, so that it covers each benchmark.
    host::keepLargeBlocksForReuse();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
