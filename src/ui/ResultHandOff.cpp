/*
 * Blocks the producing thread while the count is at its limit; each shown() frees one place and
 * wakes it.
 */
#include "ResultHandOff.h"

#include <algorithm>

namespace thumbrix::ui {

// A limit of 0 becomes 1, or the first wait would never end.
ResultHandOff::ResultHandOff(std::size_t most)
    : most_(std::max<std::size_t>(most, 1))
{
}

void ResultHandOff::waitForRoom()
{
    std::unique_lock lock(mutex_);
    // Set before the wait, which releases the mutex, so full() can see it.
    full_ = waiting_ >= most_;
    room_.wait(lock, [this] { return waiting_ < most_; });
    full_ = false;
    mostWaiting_ = std::max(mostWaiting_, ++waiting_);
}

void ResultHandOff::shown()
{
    {
        const std::lock_guard lock(mutex_);
        --waiting_;
    }
    room_.notify_one();
}

std::size_t ResultHandOff::waiting() const
{
    const std::lock_guard lock(mutex_);
    return waiting_;
}

std::size_t ResultHandOff::mostWaiting() const
{
    const std::lock_guard lock(mutex_);
    return mostWaiting_;
}

bool ResultHandOff::full() const
{
    const std::lock_guard lock(mutex_);
    return full_;
}

} // namespace thumbrix::ui
