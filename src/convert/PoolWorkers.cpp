#include "PoolWorkers.h"

#include <QThreadPool>

#include <algorithm>
#include <system_error>
#include <thread>

namespace thumbrix {

namespace {

// Whether a thread can be started now. The pool says nothing when it cannot start one: the work
// handed to it then never runs. A thread of the same default size that starts and ends here
// tells beforehand, and leaves its stack in the C library's cache for the pool's thread to take.
bool threadCanStart()
{
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace

PoolWorkers::~PoolWorkers()
{
    wait();
}

int PoolWorkers::start(int count, const std::function<void()>& work)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    // The pool runs no more threads at once than its largest count, one per core unless set: the
    // batch's number of workers is asked for, and a worker beyond that would only wait its turn.
    pool->setMaxThreadCount(std::max(pool->maxThreadCount(), pool->activeThreadCount() + count));
    int started = 0;
    for (; started < count && threadCanStart(); ++started) {
        {
            const std::lock_guard lock(mutex_);
            ++running_;
        }
        pool->start([this, work] {
            struct Finished {
                PoolWorkers* workers;
                ~Finished()
                {
                    const std::lock_guard lock(workers->mutex_);
                    if (--workers->running_ == 0)
                        workers->done_.notify_all();
                }
            } finished { this };
            work();
        });
    }
    return started;
}

void PoolWorkers::wait()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
}

} // namespace thumbrix
