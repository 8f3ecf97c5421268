#pragma once

#include <QStringList>

namespace thumbrix::ui {

/// Loads and rewrites the settings, shows the main window and runs until it closes. Files named
/// on the command line (as "Open with" names them) convert as one drop once the window is up.
int runApplication(int argc, char* argv[]);

class MainWindow;

/// The files, if any, convert as one drop of them once the event loop runs, with the window up.
void convertOnceUp(MainWindow& window, const QStringList& files);

/// The files named by the arguments after the program's name (those the toolkit left), as full
/// paths: a relative one is taken from the current folder. A name's bytes are kept as they are.
QStringList startupFiles(int argc, char* argv[]);

} // namespace thumbrix::ui
