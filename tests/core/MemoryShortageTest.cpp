// A shortage of memory fails the one file with a clear reason; it never passes a blank or black
// picture off as converted. Each case runs in a child process whose address space may grow by a
// budget that holds the first large buffer of its conversion but not the next one.

#include "convert/Batch.h"
#include "convert/ConvertPicture.h"
#include "convert/ResampleSettings.h"
#include "picture/PngWriter.h"
#include "resample/DrawResized.h"

#include "Fixtures.h"
#include "ProcessMemory.h"
#include "TestSettings.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

// The sanitizer reserves terabytes of address space for itself: no cap can work there.
#if defined(Q_OS_LINUX) && defined(__GLIBC__) && !defined(THUMBRIX_SANITIZED)
#define CAN_CAP_ADDRESS_SPACE 1
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace thumbrix;
using Outcome = ConversionResult::Outcome;

namespace {

#ifdef CAN_CAP_ADDRESS_SPACE
constexpr std::int64_t kMiB = 1024 * 1024;

QByteArray greyJpeg(int side)
{
    QImage grey(side, side, QImage::Format_Grayscale8);
    grey.fill(200);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "JPEG").write(grey);
    return bytes;
}

QByteArray bmp24(int side)
{
    const int stride = (side * 3 + 3) & ~3;
    return fixtures::bmpFile(fixtures::infoHeader(40, side, side, 24, 0), QByteArray(stride * side, '\x50'));
}

// 32 bits with an alpha mask: the decoder lays it over the background.
QByteArray bmp32WithAlpha(int side)
{
    QByteArray header = fixtures::infoHeader(108, side, side, 32, 3);
    QByteArray masks;
    for (const std::uint32_t mask : { 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u })
        fixtures::put32(masks, mask);
    header.replace(40, 16, masks);
    return fixtures::bmpFile(header, QByteArray(qsizetype(side) * side * 4, '\x80'));
}

struct Case {
    const char* name;
    std::function<QByteArray(int side)> file;
    int side; // of the source; a 16-pixel one of the same kind is converted first
    const char* extension;
    std::int16_t commit;
    int target;
    std::int64_t budget;
};

// Converts the case's file with the address space capped; exits 0 when the conversion failed
// and wrote nothing, 1 otherwise. The reason goes to standard error. It runs on a thread of Qt's
// pool, where Qt does its own image work in line: elsewhere it hands it to threads of that pool,
// and waits for ever when one of them cannot be started for want of memory.
[[noreturn]] void convertOnABudget(const Case& c)
{
    // One arena for every thread: a thread's own arena reserves address space ahead, and would
    // let a buffer in under the cap.
    mallopt(M_ARENA_MAX, 1);
    std::atomic<int> status = 1;
    QThreadPool::globalInstance()->start([&c, &status] {
        QTemporaryDir dir;
        const QString small = dir.filePath(QStringLiteral("small.") + c.extension);
        const QString large = dir.filePath(QStringLiteral("large.") + c.extension);
        const QString output = dir.filePath(QStringLiteral("out.bmp"));
        if (!fixtures::writeFile(small, c.file(16)) || !fixtures::writeFile(large, c.file(c.side))) {
            std::fputs("cannot write the pictures\n", stderr);
            return;
        }
        Settings s = defaultSettings();
        s.commit = c.commit;
        picture::PictureSurface loadPic, view;
        // Plugins and small buffers in place first, so that the budget goes to the pictures.
        if (convertFile(small, output, s, loadPic, view).outcome != Outcome::Converted
            || !QFile::remove(output)) {
            std::fputs("the small picture did not convert\n", stderr);
            return;
        }

        s.width = s.height = c.target;
        const rlimit capped { rlim_t(fixtures::processMemory("VmSize") + c.budget), RLIM_INFINITY };
        setrlimit(RLIMIT_AS, &capped);
        const ConversionResult r = convertFile(large, output, s, loadPic, view);
        const rlimit unlimited { RLIM_INFINITY, RLIM_INFINITY };
        setrlimit(RLIMIT_AS, &unlimited);

        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        status = r.outcome == Outcome::Failed && !QFileInfo::exists(output) ? 0 : 1;
    });
    QThreadPool::globalInstance()->waitForDone();
    std::_Exit(status);
}

TEST(MemoryShortage, FailsTheFileWithAClearReason)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case cases[] = {
        // 64 MiB of grey pixels are read whole (the plain method at full size; the averaging
        // method would read the rows one by one); their 32-bit copy of 256 MiB cannot be had.
        { "grey JPEG, plain at full size: the 32-bit copy", greyJpeg, 8000, "jpg", 0, 8000, 160 * kMiB },
        // 64 MiB of picture read whole (the plain method to its own size: nothing to reduce),
        // laid over the background in place: the picture itself cannot be had.
        { "BMP with alpha, plain at full size: the picture", bmp32WithAlpha, 4000, "bmp", 0, 4000,
            48 * kMiB },
        // The 16 MiB picture and the 256 MiB view fit; the stretched copy, as large, does not.
        // Were its failure missed, the 192 MiB of the written file would fit.
        { "BMP, plain stretch: the scaled copy", bmp24, 2000, "bmp", 0, 8000, 480 * kMiB },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(convertOnABudget(c), testing::ExitedWithCode(0), "not enough memory");
    }
}
struct BatchCase {
    const char* name;
    int files; // BMPs of 2000 × 2000 pixels, 16 MiB each when read, converted one after the other
    std::int64_t budget; // beyond what the process holds as the first of them starts
    const char* expected; // what each file gives: "converted", or a part of its failure's reason
};

// Runs a batch on one worker from an ordinary thread, as both programs do, with the address space
// capped from the moment its first large file starts: the worker exists by then, and no further
// thread fits beside a picture. Exits 0 when every file had the expected outcome; an alarm ends a
// batch that waits for ever.
bool batchGoesAsExpected(const BatchCase& c)
{
    // Large blocks of their own, so that the address space in use is the memory held: the
    // fixtures' buffers leave no free room behind them, the pictures let go of theirs.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    alarm(60);
    QTemporaryDir dir;
    // Plugins and small buffers in place first, so that the budget goes to the pictures.
    QStringList paths { dir.filePath(QStringLiteral("small.bmp")) };
    bool written = fixtures::writeFile(paths.front(), bmp24(16));
    for (int i = 0; i < c.files; ++i) {
        paths << dir.filePath(QStringLiteral("large%1.bmp").arg(i));
        written = written && fixtures::writeFile(paths.back(), bmp24(2000));
    }
    if (!written) {
        std::fputs("cannot write the pictures\n", stderr);
        return false;
    }
    Settings s = defaultSettings();
    s.commit = 0; // Qt's smooth scaling, which hands a large picture to its pool's threads
    // More than half the picture's size, so that the plain method holds it whole, not reduced.
    s.width = s.height = 1001;
    BatchControl control;
    control.aroundItem = [&c](std::size_t index, ItemPhase phase) {
        if (index == 1 && phase == ItemPhase::Starting) {
            const rlimit capped { rlim_t(fixtures::processMemory("VmSize") + c.budget), RLIM_INFINITY };
            setrlimit(RLIMIT_AS, &capped);
        }
    };
    bool asExpected = true;
    runBatch(
        planBatch(paths, s), s, 1,
        [&](std::size_t index, const BatchResult& done) {
            if (index == 0)
                return;
            const ConversionResult& r = done.result;
            const QString outcome = r.outcome == Outcome::Converted ? QStringLiteral("converted") : r.error;
            std::fprintf(stderr, "%s\n", qPrintable(outcome));
            asExpected = asExpected && outcome.contains(QString::fromUtf8(c.expected))
                && QFileInfo::exists(r.output) == (r.outcome == Outcome::Converted);
        },
        control);
    return asExpected;
}

[[noreturn]] void batchOnABudget(const BatchCase& c)
{
    std::_Exit(batchGoesAsExpected(c) ? 0 : 1);
}

TEST(MemoryShortage, ABatchUnderACapConvertsOrFailsForMemoryInBoundedTime)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const BatchCase cases[] = {
        // The smooth scaling works in line: no thread of Qt's own is needed, nor could be had.
        { "one picture, scaled on the worker's thread", 1, 30 * kMiB, "converted" },
        // The first picture is let go before the second is read: two would not fit.
        { "pictures one after the other, one at a time in memory", 3, 30 * kMiB, "converted" },
        // Qt's reader cannot have the memory for the picture: said so, not "cannot be read".
        { "a picture beyond the memory: the memory reason", 1, 8 * kMiB, "not enough memory" },
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(batchOnABudget(c), testing::ExitedWithCode(0), "");
    }
}
TEST(MemoryShortage, ABatchWithoutAThreadFailsItsFilesAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("small.bmp"));
            if (!fixtures::writeFile(path, bmp24(16)))
                std::_Exit(1);
            const Settings s = defaultSettings();
            alarm(60);
            // No thread's stack fits any more.
            const rlimit capped { rlim_t(fixtures::processMemory("VmSize") + 2 * kMiB), RLIM_INFINITY };
            setrlimit(RLIMIT_AS, &capped);
            runBatch(planBatch({ path }, s), s, 2, [](std::size_t, const BatchResult& done) {
                std::fprintf(stderr, "%s\n", qPrintable(done.result.error));
            });
        }
        std::_Exit(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "no thread could be started");
}

// The PNG file grows as the encoder hands it over: a growth that cannot be had throws, as the other
// encoders' shortages do, instead of coming back as the encoder's own English words.
TEST(MemoryShortage, APngFileThatCannotGrowThrows)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        mallopt(M_ARENA_MAX, 1);
        // Noise, of more colours than a palette holds: its file is about as large as its 12 MiB
        // of samples.
        QImage noise(2048, 2048, QImage::Format_ARGB32);
        std::mt19937 rng(7);
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
        }
        (void)picture::encodePng(noise.copy(0, 0, 16, 16)); // the encoder's own buffers in place first
        const rlimit capped { rlim_t(fixtures::processMemory("VmSize") + 8 * kMiB), RLIM_INFINITY };
        setrlimit(RLIMIT_AS, &capped);
        try {
            const picture::EncodedPicture png = picture::encodePng(noise);
            std::fprintf(stderr, "no shortage: %lld bytes, %s\n", static_cast<long long>(png.bytes.size()),
                qPrintable(png.error));
        } catch (const std::bad_alloc&) {
            std::fputs("bad_alloc\n", stderr);
            std::_Exit(0);
        }
        std::_Exit(1);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "bad_alloc");
}
#else
TEST(MemoryShortage, FailsTheFileWithAClearReason)
{
    GTEST_SKIP() << "needs a cap on the address space";
}
#endif

TEST(MemoryShortage, APictureThatCouldNotBeHadIsNotDrawn)
{
    // What a surface holds when the memory for its image ran out: no image, but a size.
    picture::PictureSurface loadPic;
    loadPic.setPicture(QImage(), QSize(100, 80));
    for (const std::int16_t commit : { 0, 1 }) {
        SCOPED_TRACE(commit);
        Settings s = defaultSettings();
        s.commit = commit;
        picture::PictureSurface view;
        EXPECT_FALSE(drawResized(targetSize(s), resampleMethod(s), s.rate, loadPic, view));
    }
}

} // namespace
