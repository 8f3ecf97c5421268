// The window on a screen scaled by QT_SCALE_FACTOR (the test runs at 2 and at 1.5): laid out in
// the screen's logical pixels as at scale 1, its texts fitting, and a result in the view sharp,
// as the screen really shows it.

#include "ui/FolderLabel.h"
#include "ui/MainWindow.h"
#include "ui/OptionsDialog.h"
#include "ui/PictureView.h"

#include "SharpView.h"
#include "TestSettings.h"
#include "TextFits.h"

#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

using namespace thumbrix;
using namespace thumbrix::ui;

namespace {

TEST(HighDensity, TheWindowKeepsItsLayoutAndTheViewShowsEachPixelAsAWholeBlock)
{
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
    ASSERT_GT(scale, 1.0) << "run with QT_SCALE_FACTOR set";
    QTemporaryDir dir;
    const QImage pixels = everyPixelItsOwn();
    ASSERT_TRUE(pixels.save(dir.filePath("p.bmp"), "BMP"));
    Settings s = defaultSettings();
    s.width = s.height = 16;
    s.iniPath = dir.filePath("Thumbrix.ini");
    MainWindow window(s);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.devicePixelRatioF(), scale);
    window.convertFile(dir.filePath("p.bmp"));
    QTRY_VERIFY(!window.batchRunning());

    EXPECT_EQ(window.size(), QSize(80, 96)); // as at scale 1
    EXPECT_EQ(window.view()->geometry(), QRect(8, 24, 16, 16));
    EXPECT_EQ(textsThatDoNotFit(&window), QStringList {});
    // What the screen shows of the view, in device pixels.
    const QRect view = window.view()->geometry();
    const QImage shot = window.screen()
                            ->grabWindow(window.winId())
                            .toImage()
                            .copy(int(view.x() * scale), int(view.y() * scale), int(std::floor(16 * scale)),
                                int(std::floor(16 * scale)))
                            .convertToFormat(QImage::Format_RGB32);
    expectSharpView(shot, pixels, int(std::floor(scale)));

    OptionsDialog options(s, &window);
    options.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
    EXPECT_EQ(textsThatDoNotFit(&options, { options.folderLabel() }), QStringList {});
}

} // namespace
