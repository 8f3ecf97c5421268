/*
 * Passes keyed items between threads through a bounded queue. push adds at the back; tryTake and
 * take remove from the front through pop. One mutex guards the queue, closed flag and callback.
 * Items queued before close are still given out.
 */
#include "Batch.h"

#include "FileKeys.h"

#include "host/CaseFolding.h"

#include <algorithm>

namespace thumbrix {

struct BatchFeed::Keys {
    FoldsCase folds = oncePerFolder(host::foldsCase);
    FileKeys fileKeys { folds };
};

// At least 1, since with 0 every push would wait for ever.
BatchFeed::BatchFeed(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1))
    , keys_(std::make_unique<Keys>())
{
}

BatchFeed::~BatchFeed() = default;

void BatchFeed::push(BatchItem item)
{
    Keyed k = keyedItem(std::move(item), keys_->fileKeys);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return items_.size() < capacity_; });
    items_.push_back(std::move(k));
    // Takers sleep only on an empty feed, so later items need no signal.
    if (items_.size() == 1) {
        changed_.notify_all(); // a taker may wait for it
        if (onArrival_)
            onArrival_();
    }
}

void BatchFeed::close()
{
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
    if (onArrival_)
        onArrival_();
}

void BatchFeed::setOnArrival(std::function<void()> onArrival)
{
    const std::lock_guard lock(mutex_);
    onArrival_ = std::move(onArrival);
}

std::optional<BatchFeed::Keyed> BatchFeed::tryTake(bool& ended)
{
    const std::lock_guard lock(mutex_);
    // Judged before pop: taking a closed feed's last item leaves it false, and the next call gives
    // true.
    ended = closed_ && items_.empty();
    return pop();
}

std::optional<BatchFeed::Keyed> BatchFeed::take()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !items_.empty(); });
    return pop();
}

// Called under the lock. Removing one item at a time cannot skip the half mark: 2048 for 4096, 0
// for 1.
std::optional<BatchFeed::Keyed> BatchFeed::pop()
{
    if (items_.empty())
        return std::nullopt;
    Keyed item = std::move(items_.front());
    items_.pop_front();
    // A full feed's pusher is woken once half of it is taken, not for every item.
    if (items_.size() == capacity_ / 2)
        changed_.notify_all();
    return item;
}

} // namespace thumbrix
