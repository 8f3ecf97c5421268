#include "Interrupt.h"

#include <atomic>
#include <csignal>

namespace thumbrix::cli {

namespace {

// Set from the signal handler: only a lock-free atomic may be touched there.
std::atomic<int> caught { 0 };
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onInterrupt(int signal)
{
    caught.store(signal);
    std::signal(signal, SIG_DFL); // the next one is not caught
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

} // namespace thumbrix::cli
