#pragma once

namespace thumbrix::ui {

/// Loads and rewrites the settings, shows the main window and runs until it closes.
int Main(int argc, char* argv[]);

} // namespace thumbrix::ui
