// The progress strip's tooltip, reached by the pointer as the window system moves it.

#define QTEST_QPA_MOUSE_HANDLING // mouse events through the window system, as a real pointer's

#include "ui/ProgressStrip.h"
#include "ui/frmMain.h"

#include "QtPrinters.h"
#include "TestSettings.h"

#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace thumbrix;
using thumbrix::ui::frmMain;

namespace {

// After a drop the file manager keeps the focus: the pointer on the strip still shows how far the
// drop is, and the words follow the count while they show.
TEST(frmMain, TheProgressTooltipShowsOverAnInactiveWindowAndFollowsTheCount)
{
    Settings s = defaultSettings();
    frmMain window(s);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget fileManager;
    fileManager.setGeometry(window.geometry().translated(window.width() + 40, 0));
    fileManager.show();
    fileManager.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileManager.isActiveWindow(); }));
    ASSERT_FALSE(window.isActiveWindow());

    ui::ProgressStrip* strip = window.progress();
    strip->start(900);
    strip->setDone(106);
    QTest::mouseMove(strip, strip->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "106 of 900 files done");
    strip->setDone(297);
    EXPECT_EQ(QToolTip::text(), "297 of 900 files done");
    strip->setStopping();
    EXPECT_TRUE(QToolTip::text().startsWith("297 of 900 files done; stopping"));
    strip->finish();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
}

} // namespace
