#pragma once

#include <chrono>

namespace thumbrix::ui {

/// On the way out, after the last window has gone: text the program holds on the clipboard is
/// handed to the desktop's clipboard manager, if one runs, which is given at most `most` to take
/// it; then the program lets go of the clipboard and the selection, so that the toolkit does not
/// wait for the manager again (for up to five seconds, when it does not answer) as it closes.
void handClipboardOver(std::chrono::milliseconds most);

} // namespace thumbrix::ui
