#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace thumbrix::ui {

/// Counts a batch's results on their way from its thread to the window. The batch waits while
/// `most` of them are still to be shown, so that a window that falls behind holds no more than
/// that, as the workers hold no more than their look-ahead.
class ResultHandOff {
public:
    explicit ResultHandOff(std::size_t most);

    /// On the batch's thread, before a result is posted: waits for room, then counts it.
    void waitForRoom();
    /// On the window's thread, once a result is shown.
    void shown();
    std::size_t waiting() const;
    /// The most that were ever on their way at once.
    std::size_t mostWaiting() const;
    /// Whether the batch waits for room now.
    bool full() const;

private:
    const std::size_t most_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::size_t waiting_ = 0;
    std::size_t mostWaiting_ = 0;
    bool full_ = false;
};

} // namespace thumbrix::ui
