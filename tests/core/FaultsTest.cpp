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
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace thumbrix;
using mounts::SmallDisk;
using Outcome = ConversionResult::Outcome;

namespace {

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

std::vector<ConversionResult> convertAll(const QStringList& paths, const Settings& s)
{
    std::vector<ConversionResult> results;
    runBatch(
        planBatch(paths, s), s, 4, [&](std::size_t, const BatchResult& r) { results.push_back(r.result); });
    return results;
}

TEST(Faults, ReadOnlyOutputFolder)
{
    SmallDisk disk("size=1m");
    if (!disk.mounted() || !disk.makeReadOnly())
        return mounts::cannotMount();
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
