// No lost data under faults: a read-only or full file system under the output, the output being
// the source itself, and a settings file that cannot be written. These need a file system of
// their own: a small tmpfs mounted for the test. That takes root, as CI runs; elsewhere they are
// skipped, but as root a mount that fails fails the test.

#include "convert/Batch.h"
#include "settings/Settings.h"

#include "Fixtures.h"
#include "Mounts.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace thumbrix;
using mounts::SmallDisk;
using Outcome = ConversionResult::Outcome;

namespace {

// Hidden files are listed too, so a temporary file left under a dotted name would fail the
// comparisons. Sorting by name gives the expected lists a fixed order.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

Settings into(const QString& folder, int w, int h)
{
    Settings s;
    s.width = w;
    s.height = h;
    s.prefix = QStringLiteral("tx_");
    s.rate = 40;
    s.sameFolder = 1;
    s.folderName = folder;
    return s;
}

std::vector<ConversionResult> convertAll(const QStringList& paths, const Settings& s, int jobs = 4)
{
    std::vector<ConversionResult> results;
    runBatch(planBatch(paths, s), s, jobs,
        [&](std::size_t, const BatchResult& r) { results.push_back(r.result); });
    return results;
}

std::size_t converted(const std::vector<ConversionResult>& results)
{
    return std::size_t(std::count_if(results.begin(), results.end(),
        [](const ConversionResult& r) { return r.outcome == Outcome::Converted; }));
}

TEST(Faults, ReadOnlyOutputFolder)
{
    SmallDisk disk("size=1m");
    if (!disk.mounted() || !disk.makeReadOnly())
        return mounts::cannotMount();
    // The sources lie outside the small disk, so that reading them works and only the writing can
    // fail.
    QTemporaryDir sources;
    ASSERT_TRUE(fixtures::writeSolid(sources.filePath("a.bmp"), 40, 40, qRgb(1, 2, 3), "BMP"));
    ASSERT_TRUE(fixtures::writeSolid(sources.filePath("b.jpg"), 40, 40, qRgb(1, 2, 3), "JPEG"));
    const QByteArray a = fixtures::readFile(sources.filePath("a.bmp"));

    const auto results
        = convertAll({ sources.filePath("a.bmp"), sources.filePath("b.jpg") }, into(disk.path(), 32, 32));
    ASSERT_EQ(results.size(), 2u);
    for (const ConversionResult& r : results) {
        EXPECT_EQ(r.outcome, Outcome::Failed);
        EXPECT_TRUE(describeFailure(r).contains(r.source));
        EXPECT_TRUE(r.error.contains(r.output)) << r.error.toStdString();
    }
    EXPECT_EQ(entries(disk.path()), QStringList {});
    EXPECT_EQ(fixtures::readFile(sources.filePath("a.bmp")), a);
}

TEST(Faults, FullDiskLeavesNoPartialFileAndTheBatchGoesOn)
{
    SmallDisk disk("size=64k");
    if (!disk.mounted())
        return mounts::cannotMount();
    QTemporaryDir sources;
    ASSERT_TRUE(fixtures::writeSolid(sources.filePath("big.bmp"), 300, 300, qRgb(9, 9, 9), "BMP"));
    ASSERT_TRUE(fixtures::writeSolid(sources.filePath("small.bmp"), 20, 20, qRgb(9, 9, 9), "BMP"));

    // 300 × 300 × 3 bytes do not fit in 64 KiB; the small one then still does.
    Settings s = into(disk.path(), 300, 300);
    auto results = convertAll({ sources.filePath("big.bmp") }, s);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, Outcome::Failed);
    EXPECT_TRUE(results[0].error.contains(disk.path())) << results[0].error.toStdString();
    EXPECT_EQ(entries(disk.path()), QStringList {});

    s.width = s.height = 16;
    results = convertAll({ sources.filePath("small.bmp") }, s);
    EXPECT_EQ(results[0].outcome, Outcome::Converted);
    EXPECT_EQ(entries(disk.path()), QStringList { "tx_small.bmp" });
}

// The outputs a batch replaces give their room back as it goes, not at its end: on a nearly
// full disk it writes as many files as converting them one at a time, a process each, does.
TEST(Faults, ANearlyFullDiskTakesAsManyOutputsFromABatchAsFromOneFileAtATime)
{
    QTemporaryDir sources;
    QStringList paths;
    for (int i = 0; i < 400; ++i) {
        paths << sources.filePath(QStringLiteral("p%1.bmp").arg(i));
        ASSERT_TRUE(fixtures::writeSolid(paths.back(), 64, 64, qRgb(i % 256, i / 256, 7), "BMP"));
    }
    // 2 MB, of which 50 older outputs of other pictures take some 800 KB, 16 KB each.
    const auto nearlyFull = [&](const SmallDisk& disk) {
        for (int i = 0; i < 50; ++i)
            if (!fixtures::writeSolid(
                    disk.path() + QStringLiteral("/tx_p%1.bmp").arg(i), 64, 64, qRgb(0, 0, 255), "BMP"))
                return false;
        return true;
    };
    const auto filesOn = [](const SmallDisk& disk) { return std::size_t(entries(disk.path()).size()); };

    SmallDisk alone("size=2m");
    if (!alone.mounted())
        return mounts::cannotMount();
    ASSERT_TRUE(nearlyFull(alone));
    const Settings s = into(alone.path(), 64, 64);
    std::size_t oneByOne = 0;
    for (const QString& path : paths)
        oneByOne += converted(convertAll({ path }, s, 1));
    ASSERT_GT(oneByOne, 100u);
    ASSERT_LT(oneByOne, 400u); // the disk was filled
    EXPECT_EQ(filesOn(alone), oneByOne); // the 50 replaced, and new ones

    for (const int jobs : { 1, 4 }) {
        SCOPED_TRACE(jobs);
        SmallDisk together("size=2m");
        ASSERT_TRUE(together.mounted());
        ASSERT_TRUE(nearlyFull(together));
        const auto results = convertAll(paths, into(together.path(), 64, 64), jobs);
        EXPECT_EQ(converted(results), oneByOne);
        EXPECT_EQ(filesOn(together), filesOn(alone)); // and no file left half-written
        for (const ConversionResult& r : results) {
            if (r.outcome == Outcome::Converted) {
                EXPECT_EQ(QFileInfo(r.output).size(), 12342) << r.output.toStdString();
            }
        }
    }
}

TEST(Faults, OutputOverTheSourceOnAFullDiskKeepsTheSource)
{
    SmallDisk disk("size=96k");
    if (!disk.mounted())
        return mounts::cannotMount();
    const QString source = disk.path() + "/photo.bmp";
    ASSERT_TRUE(fixtures::writeSolid(source, 100, 100, qRgb(200, 100, 50), "BMP")); // 30 KB
    const QByteArray before = fixtures::readFile(source);
    ASSERT_TRUE(fixtures::writeFile(disk.path() + "/filler", QByteArray(40 * 1024, 'x')));

    Settings s = into(disk.path(), 120, 120); // 43 KB more than the room left
    s.sameFolder = 0;
    s.prefix.clear();
    const auto results = convertAll({ source }, s);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, Outcome::Failed);
    EXPECT_EQ(results[0].output, source);
    EXPECT_EQ(fixtures::readFile(source), before);
    EXPECT_EQ(entries(disk.path()), (QStringList { "filler", "photo.bmp" }));
}

TEST(Faults, SettingsFolderReadOnly)
{
    SmallDisk disk("size=64k");
    if (!disk.mounted())
        return mounts::cannotMount();
    const QString ini = disk.path() + "/Thumbrix.ini";
    const QByteArray original = "[PictureSetting]\nWidth=100\n";
    ASSERT_TRUE(fixtures::writeFile(ini, original));
    ASSERT_TRUE(disk.makeReadOnly());

    Settings s;
    loadSettingsFrom(s, ini, disk.path());
    EXPECT_EQ(s.width, 100);
    s.width = 200;
    EXPECT_TRUE(saveSettings(s).has_value());
    EXPECT_EQ(s.width, 200);
    EXPECT_EQ(fixtures::readFile(ini), original);
}

} // namespace
