// The program's own start-up with a user who, once the files given on the command line are
// converted, reads the report and closes it, opens the file picker and cancels it, opens the
// options dialog and its folder picker, closes both, and closes the window. On Wayland no
// program may press keys in another, so the user is played from inside, with the toolkit's
// events, as the GUI tests do; everything else is the program as it ships. Fails (exit 1) with
// what went wrong, on any window system other than the one asked for.
//   wayland-session FILE...     (run by run-on-wayland.sh)

#include "ui/Application.h"
#include "ui/BatchReport.h"
#include "ui/FolderPicker.h"
#include "ui/MainWindow.h"
#include "ui/OptionsDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace thumbrix;

namespace {

bool failed = false;

void fail(const char* what)
{
    std::fprintf(stderr, "wayland-session: %s\n", what);
    std::fflush(stderr);
    failed = true;
    QCoreApplication::exit(1);
}

template <typename T> T* shownWindow()
{
    T* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
                    found = t;
            return found != nullptr;
        },
        20000);
    return found && QTest::qWaitForWindowExposed(found, 20000) ? found : nullptr;
}

// Closes the dialog of type T once it shows, with `close`; runs inside the dialog's own loop.
template <typename T> void whenShown(const char* what, void (*close)(T*))
{
    QTimer::singleShot(0, [what, close] {
        T* dialog = shownWindow<T>();
        if (!dialog)
            return fail(what);
        close(dialog);
    });
}

bool gone(QWidget* widget)
{
    const QPointer<QWidget> w(widget); // the report deletes itself once closed
    return QTest::qWaitFor([&] { return !w || !w->isVisible(); }, 20000);
}

void closeOptions(ui::OptionsDialog* options)
{
    whenShown<ui::FolderPicker>(
        "the folder picker did not show", [](ui::FolderPicker* picker) { picker->reject(); });
    QTest::mouseClick(options->browseButton(), Qt::LeftButton);
    QTest::mouseClick(options->closeButton(), Qt::LeftButton);
    if (!gone(options))
        fail("the close button did not close the options dialog");
}

void actAsUser()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return fail(qPrintable(QStringLiteral("not on Wayland but on ") + QGuiApplication::platformName()));
    if (QGuiApplication::desktopFileName() != QLatin1String("thumbrix"))
        return fail("the compositor is not told the desktop file's name");
    ui::MainWindow* window = shownWindow<ui::MainWindow>();
    if (!window)
        return fail("the main window did not show");
    // The files from the command line convert once the loop runs; one of them is no picture.
    if (!QTest::qWaitFor([&] { return !window->batchRunning() && window->resultsOnTheirWay(); }, 60000))
        return fail("the files given did not convert");
    ui::BatchReport* report = shownWindow<ui::BatchReport>();
    if (!report)
        return fail("the report did not show");
    QTest::mouseClick(report->findChild<QDialogButtonBox*>()->buttons().constFirst(), Qt::LeftButton);
    if (!gone(report))
        return fail("OK did not close the report");

    whenShown<QFileDialog>("the file picker did not show", [](QFileDialog* picker) { picker->reject(); });
    QTest::mouseClick(window->browseButton(), Qt::LeftButton);
    if (failed)
        return;
    whenShown<ui::OptionsDialog>("the options dialog did not show", closeOptions);
    QTest::mouseClick(window->optionsButton(), Qt::LeftButton);
    if (failed)
        return;
    if (!QTest::qWaitForWindowExposed(window, 20000))
        return fail("the window did not come back after the options dialog");
    window->close(); // as its close box does
}

// Runs once the program's event loop does, after its own start-up has shown the window.
void startUser()
{
    QTimer::singleShot(0, actAsUser);
}
Q_COREAPP_STARTUP_FUNCTION(startUser)

} // namespace

int main(int argc, char* argv[])
{
    const int status = ui::runApplication(argc, argv);
    return failed ? 1 : status;
}
