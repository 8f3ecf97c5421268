#include "Application.h"

#include "ClipboardHandOver.h"
#include "MainWindow.h"
#include "ProgramIcon.h"
#include "SettingsSaveReport.h"
#include "host/AppFolder.h"
#include "host/AtomicFile.h"
#include "host/FileName.h"
#include "host/FileSystem.h"
#include "host/MemoryPolicy.h"
#include "host/Translations.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QDir>

namespace thumbrix::ui {

QStringList startupFiles(int argc, char* argv[])
{
    // Not QCoreApplication::arguments(), which decodes every argument as UTF-8 and loses the
    // bytes of a file name that is not.
    QStringList files;
    for (int i = 1; i < argc; ++i)
        files << QDir::toNativeSeparators(host::absolutePath(host::fileNameFromBytes(QByteArray(argv[i]))));
    return files;
}

void convertOnceUp(MainWindow& window, const QStringList& files)
{
    window.convertSoon(files);
}

int runApplication(int argc, char* argv[])
{
    host::keepLargeBlocksForReuse();
    host::prepareToReplaceFiles(); // before the toolkit starts threads of its own
    QApplication app(argc, argv); // takes the toolkit's own options out of argv
    QApplication::setApplicationName(QStringLiteral("thumbrix"));
    // A Wayland compositor knows the window by this name and takes its icon from thumbrix.desktop.
    QApplication::setDesktopFileName(QStringLiteral("thumbrix"));
    QApplication::setWindowIcon(programIcon()); // every window and message box carries it
    const host::Translations translations(host::messageLocale());
    const QStringList files = startupFiles(argc, argv);

    Settings settings;
    loadSettings(settings, host::applicationFolder());
    const auto saveFailure = saveSettings(settings);

    MainWindow window(settings);
    window.show();
    tellSettingsSaveFailure(&window, settings.iniPath, saveFailure); // returns once it is read
    convertOnceUp(window, files);
    const int status = QApplication::exec();
    // The window has gone; what the user copied goes to the clipboard manager without keeping
    // the process for long.
    handClipboardOver(std::chrono::milliseconds(100));
    return status;
}

} // namespace thumbrix::ui
