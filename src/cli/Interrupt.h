#pragma once

namespace thumbrix::cli {

/// From now on Ctrl-C (SIGINT) and SIGTERM ask the run to stop: the files being converted are
/// written whole and renamed into place, so that no temporary file is left behind. A second one
/// ends the program at once.
void stopOnInterrupt();

/// The signal that asked the run to stop, or 0.
int interruptSignal();

/// From now on a write to a pipe that no one reads any more (`| head`) fails rather than ending
/// the program mid-write, and is remembered: the run stops as for SIGTERM.
void stopWhenOutputCloses();

/// True once a write found its reader gone.
bool outputClosed();

} // namespace thumbrix::cli
