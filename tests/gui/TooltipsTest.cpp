// Tooltips, reached by the pointer as the window system moves it.

#define QTEST_QPA_MOUSE_HANDLING // mouse events through the window system, as a real pointer's

#include "ui/BatchReport.h"
#include "ui/MainWindow.h"
#include "ui/ProgressStrip.h"

#include "QtPrinters.h"
#include "TestSettings.h"

#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace thumbrix;
using thumbrix::ui::MainWindow;

namespace {

// After a drop the file manager keeps the focus: the pointer on the strip still shows how far the
// drop is, and the words follow the count while they show.
TEST(MainWindow, TheProgressTooltipShowsOverAnInactiveWindowAndFollowsTheCount)
{
    Settings s = defaultSettings();
    MainWindow window(s);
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

// The report shows each folder once: the pointer on a file's line shows its whole path.
TEST(BatchReport, TheWholePathOfAFileShowsOnHover)
{
    ui::BatchOutcome outcome;
    outcome.accepted = 2;
    outcome.failures << ui::FileLine { QStringLiteral("/photos/2026/a.jpg"), QStringLiteral("not a picture") }
                     << ui::FileLine { QStringLiteral("/photos/2026/b.jpg"),
                            QStringLiteral("not a picture") };
    ui::BatchReport report(outcome, QStringLiteral("Thumbrix"), nullptr);
    report.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
    ui::ReportList* list = report.details();
    const auto pointAt = [list](int blockNumber) {
        const QTextBlock block = list->document()->findBlockByNumber(blockNumber);
        return list->document()->documentLayout()->blockBoundingRect(block).center().toPoint();
    };
    ASSERT_EQ(list->toPlainText().section(u'\n', 0, 0), "/photos/2026/");
    QTest::mouseMove(list->viewport(), pointAt(2));
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "/photos/2026/b.jpg");
    QTest::mouseMove(list->viewport(), pointAt(1));
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::text() == "/photos/2026/a.jpg"; }));
    report.accept();
}

} // namespace
