// Each writer on one 640 × 480 thumbnail of a photograph (from mate-backgrounds, which
// corpus.sh installs), and the file it makes:
//   build/bench/writer_bench --benchmark_counters_tabular=true

#include "picture/BmpWriter.h"
#include "picture/IcoWriter.h"
#include "picture/JpegWriter.h"
#include "picture/PictureDecoder.h"
#include "picture/PngWriter.h"
#include "picture/WebpWriter.h"

#include <benchmark/benchmark.h>

#include <QImage>

using namespace thumbrix::picture;

namespace {

// Hands a scaled copy of one photograph to each encoder, with the loading and that scaling done
// before the timed loop. The photograph is loaded once; the copy is kept until another size is
// asked for, which replaces it behind any reference returned earlier. The benchmarks differ only
// in the size, encoder and quality they pass to a shared helper, which loops and reports the
// output's size. If the photograph cannot be loaded the copy stays null, and the helper skips the
// benchmark.
const QImage& thumbnail(QSize size)
{
    static const QImage photo
        = loadPicture(QStringLiteral("/usr/share/backgrounds/mate/nature/Aqua.jpg"), qRgb(255, 255, 255))
              .image;
    static QImage scaled;
    if (!photo.isNull() && scaled.size() != size)
        scaled = photo.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled;
}

template <typename Encode> void encodeEach(benchmark::State& state, QSize size, Encode encode)
{
    const QImage& picture = thumbnail(size);
    if (picture.isNull()) {
        state.SkipWithError("no photograph: install mate-backgrounds");
        return;
    }
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = encode(picture).size();
    // The size of the last output, in units of 1000 bytes: a 640 × 480 BMP of 921,654 bytes shows
    // as 921.654.
    state.counters["kB"] = double(bytes) / 1000;
}

const QSize kThumbnail(640, 480);

void BM_Bmp(benchmark::State& s)
{
    encodeEach(s, kThumbnail, [](const QImage& p) { return encodeBmp24(p); });
}
void BM_Png(benchmark::State& s)
{
    encodeEach(s, kThumbnail, [](const QImage& p) { return encodePng(p).bytes; });
}
void BM_Jpeg(benchmark::State& s)
{
    // The quality comes from the Arg values at the registration below, one run for each.
    encodeEach(s, kThumbnail, [&s](const QImage& p) { return encodeJpeg(p, int(s.range(0))).bytes; });
}
void BM_Webp(benchmark::State& s)
{
    encodeEach(s, kThumbnail,
        [&s](const QImage& p) { return encodeWebp(p, webpOptionsFor(int(s.range(0)))).bytes; });
}
void BM_Icon(benchmark::State& s)
{
    encodeEach(s, QSize(256, 256), [](const QImage& p) {
        // The three smaller sizes are scaled inside the timed call, so their cost is part of the
        // figure.
        return encodeIco({ p.scaled(16, 16), p.scaled(32, 32), p.scaled(48, 48), p }).bytes;
    });
}

} // namespace

BENCHMARK(BM_Bmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg)->Arg(75)->Arg(90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Webp)->Arg(75)->Arg(90)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Icon)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
