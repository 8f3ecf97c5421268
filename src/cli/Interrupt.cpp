#include "Interrupt.h"

#include <atomic>
#include <csignal>

namespace thumbrix::cli {

namespace {

// Set from the signal handler: only a lock-free atomic may be touched there.
std::atomic<int> caught { 0 };
std::atomic<bool> pipeClosed { false };
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int signal)
{
    caught.store(signal);
    std::signal(signal, SIG_DFL); // the next one is not caught
}

// Stays in place: every later write to the pipe raises the signal again, and fails with EPIPE.
extern "C" void onClosedPipe(int)
{
    pipeClosed.store(true);
}

} // namespace

void stopOnInterrupt()
{
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

int interruptSignal()
{
    return caught.load();
}

void stopWhenOutputCloses()
{
#ifdef SIGPIPE
    std::signal(SIGPIPE, onClosedPipe);
#endif
}

bool outputClosed()
{
    return pipeClosed.load();
}

} // namespace thumbrix::cli
