#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace thumbrix {

/// Workers on threads of Qt's global thread pool. Qt's own image operations (smooth scaling,
/// format conversions, painting) hand the parts of a large picture to further threads of that
/// pool unless they already run on one of its threads, and wait for ever when such a thread
/// cannot be started (a cap on the address space or on threads); on a pool thread they do the
/// work in line. So every conversion runs on a pool thread that is started before its picture
/// takes the memory, and no image work waits for a thread that Qt starts on its own.
class PoolWorkers {
public:
    PoolWorkers() = default;
    PoolWorkers(const PoolWorkers&) = delete;
    PoolWorkers& operator=(const PoolWorkers&) = delete;
    /// Waits for the workers that started.
    ~PoolWorkers();

    /// Starts up to `count` workers that each run `work` once, as many as threads can be had
    /// now, and gives how many started: none when not even one thread can be. Called again, it
    /// starts more beside those.
    int start(int count, const std::function<void()>& work);
    /// Waits until every worker that started has returned.
    void wait();

private:
    std::mutex mutex_;
    std::condition_variable done_;
    int running_ = 0;
};

} // namespace thumbrix
