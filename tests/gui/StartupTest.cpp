// "Open with": files named on the command line convert as one drop once the window is up.

#include "host/FileName.h"
#include "ui/Application.h"
#include "ui/BatchReport.h"
#include "ui/MainWindow.h"

#include "Fixtures.h"
#include "QtPrinters.h"
#include "TestSettings.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace thumbrix;

namespace {

// Runs in a folder of its own, and goes back where it was.
class InFolder {
public:
    explicit InFolder(const QString& folder)
        : previous_(QDir::currentPath())
    {
        // The current folder belongs to the whole process, so the old one is read in the
        // initializer list, before this line changes it.
        QDir::setCurrent(folder);
    }
    ~InFolder() { QDir::setCurrent(previous_); }
    // A copy would put the old folder back a second time, at whatever moment it was destroyed.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    QString previous_;
};

TEST(Startup, FilesNamedOnTheCommandLineAreFullPaths)
{
    QTemporaryDir dir;
    // Declared after `dir`, so it is destroyed first: the process leaves the temporary folder
    // before that folder is removed.
    const InFolder here(dir.path());
    // `argv` needs writable `char*`, so the arrays own the bytes and must outlive it. In the last
    // name, 0xE9 followed by a dot is not valid UTF-8.
    QByteArray args[] = { "thumbrix", "a.jpg", "sub/../b.bmp", "/elsewhere/c.ico", "caf\xe9.jpg" };
    char* argv[] = { args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data() };
    const QStringList files = ui::startupFiles(5, argv);
    const QString folder = QDir::current().absolutePath(); // the current folder as the program sees it
    ASSERT_EQ(files.size(), 4);
    EXPECT_EQ(files[0], QDir::toNativeSeparators(folder + "/a.jpg"));
    EXPECT_EQ(files[1], QDir::toNativeSeparators(folder + "/b.bmp"));
    EXPECT_EQ(files[2], QDir::toNativeSeparators("/elsewhere/c.ico"));
    EXPECT_EQ(files[3],
        QDir::toNativeSeparators(folder) + QDir::separator() + host::fileNameFromBytes("caf\xe9.jpg"));
    // Eight bytes: three letters, the single byte 0xE9 and the four of ".jpg".
    EXPECT_EQ(host::fileNameToBytes(files[3]).right(8), "caf\xe9.jpg"); // the byte that is not UTF-8 kept
    EXPECT_EQ(ui::startupFiles(1, argv), QStringList {});
}

TEST(Startup, TheFilesConvertAsOneDropOnceTheWindowIsUp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("a.jpg"), 40, 30, qRgb(200, 0, 0), "JPEG"));
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("b.bmp"), 40, 30, qRgb(0, 0, 200), "BMP"));
    const InFolder here(dir.path());
    // The missing file stands between two good ones, so `tx_b.bmp` can only appear if the batch
    // carries on past a failure.
    QByteArray args[] = { "thumbrix", "a.jpg", "missing.jpg", "b.bmp" };
    char* argv[] = { args[0].data(), args[1].data(), args[2].data(), args[3].data() };
    Settings s = defaultSettings();
    ui::MainWindow window(s);
    window.show();
    ui::convertOnceUp(window, ui::startupFiles(4, argv));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tx_a.bmp"))); // not before the window is up
    // Waiting on `batchRunning()` alone could end at once, since it may be false before the batch
    // starts; the last file's output proves that it ran.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(dir.filePath("tx_b.bmp")); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.batchRunning(); }));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("tx_a.bmp")));
    auto* report = window.findChild<ui::BatchReport*>(QStringLiteral("failureReport"));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->details()->wholeText().startsWith(
        QDir::toNativeSeparators(QDir::current().absoluteFilePath("missing.jpg")) + ": "));
}

} // namespace
