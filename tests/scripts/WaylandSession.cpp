// The program's own start-up with a user who, once the files given on the command line are
// converted, opens the options dialog, closes it with its close button and closes the window. On Wayland no
// program may press keys in another, so the user is played from inside, with the toolkit's
// events, as the GUI tests do; everything else is the program as it ships. Fails (exit 1) with
// what went wrong, on any window system other than the one asked for.
//   wayland-session FILE...     (run by run-on-wayland.sh)

#include "ui/Application.h"
#include "ui/MainWindow.h"
#include "ui/OptionsDialog.h"

#include <QApplication>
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
    (void)QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
                found = t;
        return found != nullptr;
    }, 20000);
    return found && QTest::qWaitForWindowExposed(found, 20000) ? found : nullptr;
}

void closeOptions()
{
    ui::OptionsDialog* options = shownWindow<ui::OptionsDialog>();
    if (!options)
        return fail("the options dialog did not show");
    QTest::mouseClick(options->closeButton(), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return !options->isVisible(); }, 20000))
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
    // The files from the command line convert once the loop runs; a report would follow a
    // failure, and this user gives none.
    if (!QTest::qWaitFor([&] { return !window->batchRunning() && window->resultsOnTheirWay(); }, 60000))
        return fail("the files given did not convert");
    QTimer::singleShot(0, closeOptions); // runs inside the dialog's own loop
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
