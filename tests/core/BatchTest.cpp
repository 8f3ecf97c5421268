#include "ConvertPath.h"
#include "convert/Batch.h"
#include "convert/MemoryBudget.h"
#include "host/CaseFolding.h"
#include "picture/PictureDecoder.h"

#include "Fixtures.h"
#include "FormatEncoders.h"
#include "Mounts.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>

using namespace thumbrix;
using Outcome = ConversionResult::Outcome;

namespace {

Settings batchSettings()
{
    Settings s;
    s.width = 48;
    s.height = 40;
    s.stretch = 1;
    s.prefix = QString(); // outputs beside their sources, under the same base names
    s.rate = 40;
    return s;
}

// A kind of file by its extension and the name Qt writes it by.
struct FileKind {
    const char* extension;
    const char* qtFormat;
};

// The pictures of a tangle: of the output's own kind (`own`), and of two others.
struct TangleKinds {
    const char* outputFormat; // the settings' Format
    FileKind own, other, third;
};

constexpr TangleKinds kBmpTangle { "bmp", { "bmp", "BMP" }, { "jpg", "JPEG" }, { "jpeg", "JPEG" } };

// A folder of pictures in which outputs collide with each other and with later sources.
QStringList makeTangle(const QString& folder, const TangleKinds& kinds = kBmpTangle)
{
    std::mt19937 rng(9);
    const auto colour = [&] { return qRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256)); };
    QStringList paths;
    const auto add = [&](const char* base, const FileKind& kind, int w, int h) {
        const QString name = QString::fromUtf8(base) + '.' + kind.extension;
        if (QByteArray(kind.qtFormat) == "WEBP") { // which Qt may not write
            QImage solid(w, h, QImage::Format_RGB32);
            solid.fill(colour());
            EXPECT_TRUE(fixtures::writeFile(folder + "/" + name, fixtures::webpFile(solid)));
        } else {
            EXPECT_TRUE(fixtures::writeSolid(folder + "/" + name, w, h, colour(), kind.qtFormat));
        }
        paths << folder + "/" + name;
    };
    add("p", kinds.other, 90, 60); // writes p's output ...
    add("p", kinds.own, 30, 70); // ... which is read here, after that write, and written again
    add("q", kinds.own, 64, 64); // read here first ...
    add("q", kinds.other, 20, 20); // ... before this one writes q's output
    add("r", kinds.other, 50, 50); // r's output
    add("r", kinds.third, 80, 10); // r's output again: the later one wins
    for (int i = 0; i < 12; ++i)
        add(qPrintable(QStringLiteral("s%1").arg(i)), i % 2 ? kinds.own : kinds.other, 40 + i * 7,
            30 + i * 3);
    EXPECT_TRUE(fixtures::writeFile(folder + "/bad.jpg", "not a picture"));
    paths.insert(7, folder + "/bad.jpg");
    paths.insert(3, folder + "/notes.txt");
    paths << folder + "/p." + kinds.own.extension; // once more at the end
    return paths;
}

QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        files[name] = fixtures::readFile(folder + "/" + name);
    return files;
}

// The outcomes of converting the paths one by one, in their order.
std::vector<Outcome> oneByOneOutcomes(const QStringList& paths, const Settings& s)
{
    std::vector<Outcome> outcomes;
    picture::PictureSurface loadPic, view;
    for (const QString& path : paths)
        outcomes.push_back(convertPicture(path, s, loadPic, view).outcome);
    return outcomes;
}

// 0, 1, ... count - 1: the order in which a batch hands its results on.
std::vector<std::size_t> inputOrder(qsizetype count)
{
    std::vector<std::size_t> ascending(static_cast<std::size_t>(count));
    std::iota(ascending.begin(), ascending.end(), 0);
    return ascending;
}

// Of the items that may start, the last: every item that the order does not hold back runs
// before the earlier ones, the interleaving that breaks a batch without its order.
std::size_t lastReady(const std::vector<std::size_t>& ready)
{
    return ready.back();
}

TEST(Batch, ParallelGivesExactlyTheOneByOneResult)
{
    const struct {
        const char* name;
        int jobs;
        decltype(&lastReady) choose;
    } runs[] = { { "all at once", 8, nullptr }, { "latest first, one worker", 1, lastReady },
        { "latest first, three workers", 3, lastReady } };
    // Every format, its outputs meeting sources of their own kind.
    const TangleKinds tangles[]
        = { kBmpTangle, { "png", { "png", "PNG" }, { "jpg", "JPEG" }, { "bmp", "BMP" } },
              { "jpg", { "jpg", "JPEG" }, { "bmp", "BMP" }, { "png", "PNG" } },
              { "webp", { "webp", "WEBP" }, { "jpg", "JPEG" }, { "png", "PNG" } },
              { "ico", { "ico", "ICO" }, { "png", "PNG" }, { "jpg", "JPEG" } } };
    for (const TangleKinds& kinds : tangles)
        for (const auto& run : runs) {
            SCOPED_TRACE(std::string(kinds.outputFormat) + ", " + run.name);
            QTemporaryDir one, many;
            const QStringList sequential = makeTangle(one.path(), kinds);
            const QStringList parallel = makeTangle(many.path(), kinds);
            Settings s = batchSettings();
            s.format = QString::fromUtf8(kinds.outputFormat);
            const std::vector<Outcome> expected = oneByOneOutcomes(sequential, s);

            std::vector<std::size_t> order;
            std::vector<Outcome> got;
            BatchControl control;
            if (run.choose)
                control.chooseNext = run.choose;
            runBatch(
                planBatch(parallel, s), s, run.jobs,
                [&](std::size_t index, const BatchResult& done) {
                    order.push_back(index);
                    got.push_back(done.result.outcome);
                    if (done.result.outcome == Outcome::Converted) {
                        EXPECT_FALSE(done.view.isNull());
                    }
                },
                control);
            EXPECT_EQ(order, inputOrder(parallel.size()));
            EXPECT_EQ(got, expected);
            EXPECT_EQ(contents(many.path()), contents(one.path()));
        }
}

#ifdef Q_OS_LINUX
TEST(Batch, TheFilesItReplacedAreLetGoWhenItEnds)
{
    QTemporaryDir dir;
    QStringList sources;
    for (int i = 0; i < 5; ++i) {
        sources << dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        ASSERT_TRUE(fixtures::writeSolid(sources.back(), 60, 40, qRgb(40 * i, 90, 200), "JPEG"));
    }
    Settings s = batchSettings();
    s.prefix = QStringLiteral("t_");
    for (const int width : { 48, 32 }) { // the second run replaces every output of the first
        s.width = width;
        int converted = 0;
        runBatch(planBatch(sources, s), s, 3, [&](std::size_t, const BatchResult& done) {
            converted += done.result.outcome == Outcome::Converted;
        });
        EXPECT_EQ(converted, 5);
    }
    EXPECT_EQ(fixtures::heldWithoutAName(dir.path()), QStringList());
    EXPECT_EQ(picture::loadPicture(dir.filePath("t_p0.bmp"), qRgb(255, 255, 255)).image.width(), 32);
}
#endif

// Items that come while the batch runs, a few at a time through a small feed, wait for the
// earlier ones they share files with as items given whole do.
TEST(Batch, ItemsFromAFeedGiveTheOneByOneResult)
{
    QTemporaryDir one, many;
    const QStringList sequential = makeTangle(one.path());
    const QStringList fed = makeTangle(many.path());
    const Settings s = batchSettings();
    const std::vector<Outcome> expected = oneByOneOutcomes(sequential, s);

    BatchFeed feed(4);
    std::thread planner([&] {
        std::size_t pushed = 0;
        for (const BatchItem& item : planBatch(fed, s)) {
            feed.push(item);
            if (++pushed == 3) // the batch begins with these alone
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        feed.close();
    });
    std::vector<std::size_t> order;
    std::vector<Outcome> got;
    BatchControl control;
    control.chooseNext = lastReady;
    const BatchSummary summary = runBatch(
        feed, s, 3,
        [&](std::size_t index, const BatchResult& done) {
            order.push_back(index);
            got.push_back(done.result.outcome);
        },
        control);
    planner.join();
    EXPECT_EQ(order, inputOrder(fed.size()));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(summary.items, std::size_t(fed.size()));
    EXPECT_EQ(contents(many.path()), contents(one.path()));
}

TEST(Batch, AnOutputMeetsItsOtherSpellings)
{
    // The first item writes real/tx_a.bmp through the folder's other spelling; the second reads
    // it by the plain one, so it must wait, although the file does not exist when the batch is
    // planned.
    const struct {
        const char* name;
        const char* folder; // FolderName, below the test folder
    } spellings[] = { { "through a link", "link" }, { "through ..", "real/sub/.." },
        { "through .", "./real/." }, { "doubled separators", "real//" }, { "a link inside", "link/sub/.." } };
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(spelling.name);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("src");
        QDir(dir.path()).mkpath("real/sub");
        ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("link")));
        ASSERT_TRUE(fixtures::writeSolid(dir.filePath("src/a.jpg"), 30, 20, qRgb(90, 10, 10), "JPEG"));
        Settings s = batchSettings();
        s.prefix = QStringLiteral("tx_");
        s.sameFolder = 1;
        s.folderName = dir.path() + "/" + spelling.folder;

        std::vector<Outcome> got;
        BatchControl control;
        control.chooseNext = lastReady;
        runBatch(
            planBatch({ dir.filePath("src/a.jpg"), dir.filePath("real/tx_a.bmp") }, s), s, 2,
            [&](std::size_t, const BatchResult& done) {
                got.push_back(done.result.outcome);
                EXPECT_EQ(done.result.error, QString());
            },
            control);
        EXPECT_EQ(got, (std::vector<Outcome> { Outcome::Converted, Outcome::Converted }));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("real/tx_tx_a.bmp")));
    }
}

TEST(Batch, ResultsCarryThePartOfTheViewAskedForAndWorkersStayClose)
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 7; ++i) {
        paths << dir.filePath(QStringLiteral("p%1.bmp").arg(i));
        ASSERT_TRUE(fixtures::writeSolid(paths.back(), 60, 50, qRgb(i, 2 * i, 3 * i), "BMP"));
    }
    Settings s = batchSettings();
    s.prefix = QStringLiteral("tx_");
    const struct {
        const char* name;
        QSize part;
        QSize expected;
    } parts[] = { { "the whole view", BatchControl().viewPart, QSize(48, 40) },
        { "what a window shows", QSize(20, 100), QSize(20, 40) }, { "nothing", QSize(), QSize(0, 0) } };
    for (const auto& part : parts) {
        SCOPED_TRACE(part.name);
        // One worker, the latest ready item first: the choice is never offered an item further
        // ahead of the first unfinished one than the workers may run.
        std::vector<std::vector<std::size_t>> offered;
        BatchControl control;
        control.viewPart = part.part;
        control.chooseNext = [&](const std::vector<std::size_t>& ready) {
            offered.push_back(ready);
            return ready.back();
        };
        std::vector<QSize> sizes;
        runBatch(
            planBatch(paths, s), s, 1,
            [&](std::size_t, const BatchResult& done) { sizes.push_back(done.view.size()); }, control);
        EXPECT_EQ(sizes, std::vector<QSize>(7, part.expected));
        for (const auto& ready : offered)
            EXPECT_LE(ready.back() - ready.front(), 1u);
    }
}

TEST(Batch, AStopLetsRunningItemsFinishAndStartsNoMore)
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        paths << dir.filePath(QStringLiteral("p%1.bmp").arg(i));
        ASSERT_TRUE(fixtures::writeSolid(paths.back(), 20, 20, qRgb(i, i, i), "BMP"));
    }
    Settings s = batchSettings();
    s.prefix = QStringLiteral("tx_");
    std::atomic<bool> stop = false;
    BatchControl control;
    control.stopRequested = [&] { return stop.load(); };
    control.aroundItem = [&](std::size_t index, ItemPhase phase) {
        if (index == 1 && phase == ItemPhase::Finished)
            stop = true;
    };
    std::vector<std::size_t> reported;
    const BatchSummary summary = runBatch(
        planBatch(paths, s), s, 1, [&](std::size_t index, const BatchResult&) { reported.push_back(index); },
        control);
    EXPECT_EQ(reported, (std::vector<std::size_t> { 0, 1 }));
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(summary.notStarted, 4u);
    QStringList written = QDir(dir.path()).entryList({ "tx_*" }, QDir::Files | QDir::Hidden);
    EXPECT_EQ(written, (QStringList { "tx_p0.bmp", "tx_p1.bmp" })); // no temporary file left either
}

TEST(Batch, OrderWaitsOnlyWhereFilesMeet)
{
    const std::vector<BatchItem> items {
        { "/d/p.jpg", "/d/p.bmp" },
        { "/d/p.bmp", "/d/p.bmp" },
        { "/d/q.bmp", "/d/tx_q.bmp" },
        { "/d/q.jpg", "/d/q.bmp" },
        { "/d/x.txt", "" },
        { "/d/r.jpg", "/d/tx_q.bmp" },
        { "/d/s.jpg", "/d/s.bmp" },
        { "/d/t.jpg", "/d/tx_q.bmp" },
    };
    const auto before = batchOrder(items);
    EXPECT_EQ(before[0], std::vector<std::size_t> {});
    EXPECT_EQ(before[1], (std::vector<std::size_t> { 0 })); // reads what 0 writes, writes the same
    EXPECT_EQ(before[2], std::vector<std::size_t> {});
    EXPECT_EQ(before[3], (std::vector<std::size_t> { 2 })); // writes what 2 reads
    EXPECT_EQ(before[4], std::vector<std::size_t> {});
    EXPECT_EQ(before[5], (std::vector<std::size_t> { 2 })); // the same output: the later wins
    EXPECT_EQ(before[6], std::vector<std::size_t> {});
    EXPECT_EQ(before[7], (std::vector<std::size_t> { 5 })); // and through 5 on 2: a chain, not a list
}

TEST(Batch, ReplacedOutputsNameTheItemWhosePictureTheFileHolds)
{
    const std::vector<BatchItem> items {
        { "/d/photo.bmp", "/d/tx_photo.bmp" }, // 0: replaced by 2 (1 failed)
        { "/d/photo.jpeg", "/d/tx_photo.bmp" },
        { "/d/photo.jpg", "/d/tx_photo.bmp" },
        { "/d/a.jpg", "/d/tx_a.bmp" }, // 3: dropped again as 5, the same picture
        { "/d/x.txt", "" },
        { "/d/a.jpg", "/d/tx_a.bmp" },
        { "/d/b.jpg", "/d/sub/../tx_b.bmp" }, // 6: replaced by 7 under another spelling
        { "/d/b.bmp", "/d/tx_b.bmp" },
        { "/d/c.jpg", "/d/tx_c.bmp" }, // 8: its rival 9 was not converted
        { "/d/c.bmp", "/d/tx_c.bmp" },
    };
    const std::vector<bool> converted { true, false, true, true, false, true, true, true, true, false };
    const auto replaced = replacedOutputs(items, converted);
    std::vector<std::pair<std::size_t, std::size_t>> got;
    for (const ReplacedOutput& r : replaced)
        got.emplace_back(r.item, r.by);
    EXPECT_EQ(got, (std::vector<std::pair<std::size_t, std::size_t>> { { 0, 2 }, { 6, 7 } }));
    // tx_photo, tx_a, tx_b and tx_c: seven converted items, four files.
    EXPECT_EQ(outputsWritten(items, converted), 4u);
}

TEST(Batch, NamesThatDifferInCaseMeetWhereTheFolderFoldsCase)
{
    // /card folds case, as a memory card's FAT does; /disk does not.
    const FoldsCase cardOnly = [](const QString& folder) { return folder.startsWith("/card"); };
    for (const char* folder : { "/card", "/disk" }) {
        SCOPED_TRACE(folder);
        const QString d = QString::fromLatin1(folder);
        const std::vector<BatchItem> items {
            { d + "/photo.jpg", d + "/tx_photo.bmp" },
            { d + "/Photo.bmp", d + "/tx_Photo.bmp" }, // the same output on the card: the later wins
            { d + "/tx_b.bmp", d + "/tx_tx_b.bmp" },
            { d + "/B.jpg", d + "/TX_B.bmp" }, // on the card it writes what 2 reads
        };
        const bool folds = cardOnly(d);
        const auto before = batchOrder(items, cardOnly);
        EXPECT_EQ(before[1], folds ? std::vector<std::size_t> { 0 } : std::vector<std::size_t> {});
        EXPECT_EQ(before[3], folds ? std::vector<std::size_t> { 2 } : std::vector<std::size_t> {});
        std::vector<std::pair<std::size_t, std::size_t>> replaced;
        for (const ReplacedOutput& r : replacedOutputs(items, { true, true, true, true }, cardOnly))
            replaced.emplace_back(r.item, r.by);
        using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
        EXPECT_EQ(replaced, (folds ? Pairs { { 0, 1 } } : Pairs {}));
        EXPECT_EQ(outputsWritten(items, { true, true, true, true }, cardOnly), folds ? 3u : 4u);
    }
}

TEST(Batch, OnACaseFoldingDiskTheLaterOfTwoSpellingsOfAnOutputWins)
{
    QTemporaryDir plain;
    ASSERT_TRUE(fixtures::writeFile(plain.filePath("Notes.txt"), "x"));
    EXPECT_FALSE(host::foldsCase(plain.path()));

    using Kind = mounts::CaseFoldingDisk::Kind;
    std::vector<std::string> skipped;
    for (const Kind kind : { Kind::Kernel, Kind::FuseExfat }) {
        SCOPED_TRACE(kind == Kind::Kernel ? "in the kernel" : "through FUSE");
        mounts::CaseFoldingDisk disk(kind);
        if (disk.path().isEmpty()) {
            skipped.push_back(disk.whyNot().toStdString());
            continue;
        }
        const QString d = disk.path();
        // Seen from the folder's own name while it is empty, and from the first name in it after.
        EXPECT_TRUE(host::foldsCase(d));
        QDir().mkpath(d + "/sub");
        ASSERT_TRUE(fixtures::writeFile(d + "/sub/Notes.txt", "x"));
        EXPECT_TRUE(host::foldsCase(d + "/sub"));
        ASSERT_TRUE(fixtures::writeSolid(d + "/photo.jpg", 30, 20, qRgb(200, 0, 0), "JPEG"));
        ASSERT_TRUE(fixtures::writeSolid(d + "/Photo.bmp", 30, 20, qRgb(0, 0, 200), "BMP"));
        Settings s = batchSettings();
        s.prefix = QStringLiteral("tx_");
        BatchControl control;
        control.chooseNext = lastReady; // the later item first, were the order to let it
        const auto items = planBatch({ d + "/photo.jpg", d + "/Photo.bmp" }, s);
        runBatch(
            items, s, 2, [](std::size_t, const BatchResult&) {}, control);
        // Read by the one name listed: through FUSE the kernel may still hold the replaced file
        // under the other spelling.
        const QStringList outputs = QDir(d).entryList({ "tx_*" }, QDir::Files);
        ASSERT_EQ(outputs.size(), 1);
        EXPECT_EQ(picture::loadPicture(d + '/' + outputs[0], 0).image.pixel(5, 5), qRgb(0, 0, 200));
        EXPECT_EQ(replacedOutputs(items, { true, true }).size(), 1u);
    }
    if (skipped.size() == 2)
        GTEST_SKIP() << skipped[0] << "; " << skipped[1];
}

TEST(Batch, NamesAreBuiltInOrderWithOneSnapshot)
{
    int tick = 0;
    const host::Clock clock = [&] { return QDateTime(QDate(2024, 3, 5), QTime(9, 7, tick++)); };
    Settings s = batchSettings();
    s.prefix = QStringLiteral("$time");
    const auto items = planBatch({ "/d/a.jpg", "/d/b.txt", "/d/c.bmp" }, s, clock, u'/');
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].output, "/d/09-07-00_a.bmp");
    EXPECT_EQ(items[1].output, "");
    EXPECT_EQ(items[2].output, "/d/09-07-02_c.bmp"); // the ignored path read the clock too
}

} // namespace

namespace {

TEST(Batch, PicturesThatDoNotFitTheMemoryBudgetTogetherNeverRunAtOnce)
{
    QTemporaryDir dir;
    Settings s = batchSettings();
    QStringList paths;
    for (int i = 0; i < 8; ++i) {
        const bool big = i == 2 || i == 5;
        const QString path = dir.filePath(QStringLiteral("p%1.bmp").arg(i));
        ASSERT_TRUE(fixtures::writeSolid(path, big ? 1500 : 40, big ? 1000 : 30, qRgb(9, 99, 199), "BMP"));
        paths << path;
    }
    // Room for one big picture and the small ones, not for both big ones.
    const std::int64_t big = estimatedConversionMemory(paths[2], s);
    ASSERT_GT(big, 3 * estimatedConversionMemory(paths[0], s));
    BatchControl control;
    control.memoryBudget = big + big / 2;
    std::atomic<int> bigRunning = 0, mostBigAtOnce = 0;
    control.aroundItem = [&](std::size_t index, ItemPhase phase) {
        if (index != 2 && index != 5)
            return;
        if (phase == ItemPhase::Starting)
            mostBigAtOnce = std::max(mostBigAtOnce.load(), ++bigRunning);
        else
            --bigRunning;
    };
    int converted = 0;
    runBatch(
        planBatch(paths, s), s, 4,
        [&](std::size_t, const BatchResult& done) { converted += done.result.outcome == Outcome::Converted; },
        control);
    EXPECT_EQ(converted, 8);
    EXPECT_EQ(mostBigAtOnce, 1);
}

TEST(Batch, RunsAsManyWorkersAtOnceAsAskedForBeyondOnePerCore)
{
    QTemporaryDir dir;
    const Settings s = batchSettings();
    const int jobs = QThread::idealThreadCount() + 2;
    QStringList paths;
    for (int i = 0; i < jobs; ++i) {
        paths << dir.filePath(QStringLiteral("p%1.bmp").arg(i));
        ASSERT_TRUE(fixtures::writeSolid(paths.back(), 20, 10, qRgb(i, i, i), "BMP"));
    }
    // Every item waits until all have started: only with as many workers as items do they all.
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    bool allAtOnce = true;
    BatchControl control;
    control.aroundItem = [&](std::size_t, ItemPhase phase) {
        if (phase != ItemPhase::Starting)
            return;
        std::unique_lock lock(mutex);
        ++running;
        changed.notify_all();
        if (!changed.wait_for(lock, std::chrono::seconds(30), [&] { return running == jobs; }))
            allAtOnce = false;
    };
    int converted = 0;
    runBatch(
        planBatch(paths, s), s, jobs,
        [&](std::size_t, const BatchResult& done) { converted += done.result.outcome == Outcome::Converted; },
        control);
    EXPECT_TRUE(allAtOnce);
    EXPECT_EQ(converted, jobs);
}

TEST(Batch, AResultWaitingToBeHandedOnStaysInTheMemoryBudget)
{
    QTemporaryDir dir;
    Settings s = batchSettings();
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << dir.filePath(QStringLiteral("p%1.bmp").arg(i));
        ASSERT_TRUE(fixtures::writeSolid(paths.back(), 200, 100, qRgb(i, i, i), "BMP"));
    }
    // Room for two conversions, not for two and the first one's view while it waits to be
    // handed on: the third starts only once that view is gone.
    const std::int64_t one = estimatedConversionMemory(paths[0], s);
    const std::int64_t view = std::int64_t(s.width) * s.height * 4;
    BatchControl control;
    control.memoryBudget = 2 * one + view / 2;
    // The first finishes while the second runs, and the second ends only once the first has been
    // handed on: until then the third may not start.
    std::mutex mutex;
    std::condition_variable changed;
    bool secondStarted = false, firstDone = false, secondDone = false, firstHandedOn = false,
         thirdStarted = false, thirdAfterFirst = false;
    control.aroundItem = [&](std::size_t index, ItemPhase phase) {
        std::unique_lock lock(mutex);
        // The second has its memory before the first ends: else the third, alone in asking,
        // would be let in whatever its size.
        if (index == 0 && phase == ItemPhase::Finished) {
            changed.wait(lock, [&] { return secondStarted; });
            firstDone = true;
        }
        if (index == 1 && phase == ItemPhase::Starting) {
            secondStarted = true;
            changed.notify_all();
            changed.wait(lock, [&] { return firstDone; });
        }
        if (index == 1 && phase == ItemPhase::Finished) {
            secondDone = true;
            changed.notify_all();
            changed.wait(lock, [&] { return firstHandedOn; });
        }
        if (index == 2 && phase == ItemPhase::Starting) {
            thirdStarted = true;
            thirdAfterFirst = firstHandedOn;
        }
        changed.notify_all();
    };
    // Two workers: once the first is done, one is free for the third, which only memory can hold
    // back. (With three, the third could take the memory before a slow first one asked for it.)
    runBatch(
        planBatch(paths, s), s, 2,
        [&](std::size_t index, const BatchResult&) {
            if (index != 0)
                return;
            // The window is slow to take the first result.
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return secondDone || thirdStarted; });
            firstHandedOn = true;
            changed.notify_all();
        },
        control);
    EXPECT_TRUE(thirdStarted);
    EXPECT_TRUE(thirdAfterFirst);
}

TEST(Batch, AStopWhileItemsWaitForMemoryStartsNoneOfThem)
{
    QTemporaryDir dir;
    Settings s = batchSettings();
    s.prefix = QStringLiteral("tx_");
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        paths << dir.filePath(QStringLiteral("p%1.bmp").arg(i));
        ASSERT_TRUE(fixtures::writeSolid(paths.back(), 200, 100, qRgb(i, i, i), "BMP"));
    }
    // Room for one at a time: the first to start holds it until all three workers have taken
    // an item, so that two wait for memory when the stop comes.
    BatchControl control;
    control.memoryBudget = estimatedConversionMemory(paths[0], s);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t taken = 0;
    control.chooseNext = [&](const std::vector<std::size_t>& ready) {
        const std::lock_guard lock(mutex);
        ++taken;
        changed.notify_all();
        return ready.front();
    };
    std::atomic<bool> stop = false;
    control.stopRequested = [&] { return stop.load(); };
    control.aroundItem = [&](std::size_t, ItemPhase phase) {
        if (phase == ItemPhase::Starting) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return taken == 3; });
        } else {
            stop = true;
        }
    };
    int converted = 0;
    const BatchSummary summary = runBatch(
        planBatch(paths, s), s, 3,
        [&](std::size_t, const BatchResult& done) { converted += done.result.outcome == Outcome::Converted; },
        control);
    EXPECT_EQ(converted, 1);
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(summary.notStarted, 5u);
    EXPECT_EQ(QDir(dir.path()).entryList({ "tx_*" }, QDir::Files | QDir::Hidden).size(), 1);
}

TEST(Batch, EstimatesFollowTheWidthForPicturesReadRowByRow)
{
    QTemporaryDir dir;
    const QString wide = dir.filePath("wide.bmp"), tall = dir.filePath("tall.bmp");
    ASSERT_TRUE(fixtures::writeSolid(wide, 8000, 400, qRgb(1, 2, 3), "BMP"));
    ASSERT_TRUE(fixtures::writeSolid(tall, 400, 8000, qRgb(1, 2, 3), "BMP"));
    Settings s = batchSettings();
    s.commit = 1;
    // Read row by row, the tall one needs less than the wide one, and far less than its pixels.
    EXPECT_LT(estimatedConversionMemory(tall, s), estimatedConversionMemory(wide, s));
    EXPECT_LT(estimatedConversionMemory(wide, s), 8000 * 400 * 4);
    // Read whole (the plain method on a BMP), each needs its pixels several times over.
    s.commit = 0;
    EXPECT_GT(estimatedConversionMemory(tall, s), 8000 * 400 * 8);
}

} // namespace
