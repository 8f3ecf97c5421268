// A drop hands file names as percent-encoded bytes; a name that is not UTF-8 converts like any
// other and its output keeps the name's bytes.

#include "ui/MainWindow.h"

#include "Fixtures.h"
#include "TestSettings.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

using thumbrix::ui::MainWindow;

namespace {

#ifndef Q_OS_WIN

TEST(MainWindow, DropOfANameThatIsNotUtf8)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("plain.jpg"), 30, 30, qRgb(0, 90, 0), "JPEG"));
    ASSERT_EQ(::rename((folder + "/plain.jpg").constData(), (folder + "/caf\xe9.jpg").constData()), 0);

    thumbrix::Settings s = defaultSettings();
    MainWindow window(s);
    QMimeData data;
    data.setData(
        QStringLiteral("text/uri-list"), "file://" + folder.toPercentEncoding("/") + "/caf%E9.jpg\r\n");
    window.onFilesDropped(&data);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.batchRunning(); }, 30000));

    struct stat st { };
    EXPECT_EQ(::stat((folder + "/tx_caf\xe9.bmp").constData(), &st), 0);
    ::unlink((folder + "/caf\xe9.jpg").constData());
    ::unlink((folder + "/tx_caf\xe9.bmp").constData());
}

#endif

} // namespace
