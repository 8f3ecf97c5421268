/*
 * Runs start-up in order, from the memory policy through the settings to the window, and returns
 * the event loop's exit code.
 */
#include "Main.h"

#include "SettingsSaveReport.h"
#include "frmMain.h"
#include "host/AppFolder.h"
#include "host/MemoryPolicy.h"
#include "settings/Settings.h"

#include <QApplication>

namespace thumbrix::ui {

int Main(int argc, char* argv[])
{
    host::keepLargeBlocksForReuse();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("thumbrix"));

    Settings settings;
    LoadSettings(settings, host::applicationFolder());
    // Held until the window is shown, because the report of a failed save is given that window.
    const auto saveFailure = SaveSettings(settings);

    frmMain window(settings);
    window.show();
    tellSettingsSaveFailure(&window, settings.IniPath, saveFailure);
    return QApplication::exec();
}

} // namespace thumbrix::ui
