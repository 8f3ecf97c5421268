#include "BatchRun.h"

#include "PoolWorkers.h"
#include "QtMessages.h"

#include "host/AtomicFile.h"

#include <QCoreApplication>

#include <algorithm>

namespace thumbrix {

namespace {

// While more items may come, the wait for a result is cut short now and then to take them, and
// to let the caller show how far the batch has come.
constexpr auto kPoll = std::chrono::milliseconds(20);

ConversionResult ignored(const BatchItem& item)
{
    return { ConversionResult::Outcome::Ignored, item.source, {}, {} };
}

int threadsFor(int jobs, std::size_t countHint)
{
    return std::clamp<int>(jobs, 1, int(std::clamp<std::size_t>(countHint, 1, 1 << 20)));
}

} // namespace

// A worker's picture surfaces, used again for each of its items.
struct BatchRun::Surfaces {
    picture::PictureSurface loadPic, view;
};

BatchRun::BatchRun(ItemSource next, std::size_t countHint, const Settings& settings, int jobs,
    const ResultSink& onResult, const BatchControl& control)
    : next_(std::move(next))
    , settings_(settings)
    , onResult_(onResult)
    , control_(control)
    , threads_(threadsFor(jobs, countHint))
    , window_(2 * std::size_t(threads_))
    , budget_(control.memoryBudget.value_or(availableMemory() / 4 * 3))
    , lastWaiting_(std::chrono::steady_clock::now())
{
}

BatchSummary BatchRun::run()
{
    host::prepareToReplaceFiles();
    PoolWorkers workers;
    const auto work = [this] { this->work(); };
    if (workers.start(1, work) == 0)
        return failEveryItem();
    // Threads start one after another, a few hundred microseconds each: the items known by now
    // are in the window before the others start, so that each takes one as it starts rather
    // than once all have.
    fill(false);
    workers.start(threads_ - 1, work);
    const BatchSummary summary = handOnResults();
    // The last outputs it replaced give their room on the disk back before it is over.
    host::releaseReplacedFiles();
    return summary;
}

// Not even one thread can be had: every file fails now rather than waiting for ever.
BatchSummary BatchRun::failEveryItem()
{
    BatchSummary summary;
    bool ended = false;
    while (const auto keyed = next_(true, ended)) {
        const BatchItem& item = keyed->item;
        onResult_(summary.items++,
            BatchResult { item.output.isEmpty()
                    ? ignored(item)
                    : ConversionResult { ConversionResult::Outcome::Failed, item.source, item.output,
                        QCoreApplication::translate("convert",
                            "no thread could be started to convert it: the memory or the number of "
                            "threads is at the system's limit") },
                {}, {} });
    }
    return summary;
}

// Outside the lock: fills the window from the source. Only this thread adds items, so what it
// reads of the window here does not change under it.
void BatchRun::fill(bool wait)
{
    while (!allKnown_ && !window_.full()) {
        bool ended = false;
        std::optional<BatchFeed::Keyed> item = next_(wait && window_.allHandedOn(), ended);
        if (!item) {
            if (ended) {
                const std::lock_guard lock(mutex_);
                allKnown_ = true;
                changed_.notify_all();
            }
            return;
        }
        std::vector<std::size_t> before = window_.mustWaitFor(*item);
        const std::lock_guard lock(mutex_);
        if (window_.add(std::move(*item), std::move(before)))
            changed_.notify_one(); // it may start now: one worker may take it
    }
}

BatchSummary BatchRun::handOnResults()
{
    BatchSummary summary;
    std::unique_lock lock(mutex_);
    while (true) {
        const bool stopped = stopped_; // after a stop the source is read to its end at once
        fed_ = false; // what comes from now on wakes the waits below
        lock.unlock();
        fill(stopped);
        callWhileWaiting();
        lock.lock();
        stopTaken(); // also while no worker asks, as while the source is slow to give items
        if (window_.allHandedOn()) {
            if (allKnown_)
                break;
            if (!stopped_)
                handOn_.wait_for(lock, kPoll, [this] { return fed_; });
            continue;
        }
        // After a stop, an item that never started is passed over; one that did is awaited. Items
        // that come meanwhile are taken while the window has room, for the workers without one.
        handOn_.wait_for(
            lock, kPoll, [&] { return window_.nextSettled(stopped_) || (fed_ && !window_.full()); });
        if (window_.nextSettled(stopped_))
            handOnNext(lock, summary);
    }
    summary.items = window_.known();
    summary.stopped = stopped_;
    over_ = true;
    changed_.notify_all();
    return summary;
}

void BatchRun::handOnNext(std::unique_lock<std::mutex>& lock, BatchSummary& summary)
{
    BatchWindow::HandedOn next = window_.handOn();
    if (!next.result) {
        ++summary.notStarted;
        return;
    }
    // Its slot may take a later item as soon as the lock is let go, and one more item may start.
    changed_.notify_one();
    lock.unlock();
    onResult_(next.index, *next.result);
    budget_.giveBack(next.held);
    lock.lock();
}

void BatchRun::itemsMayHaveCome()
{
    const std::lock_guard lock(mutex_);
    fed_ = true;
    handOn_.notify_all();
}

void BatchRun::callWhileWaiting()
{
    const auto now = std::chrono::steady_clock::now();
    if (control_.whileWaiting && now - lastWaiting_ >= kPoll) {
        lastWaiting_ = now;
        control_.whileWaiting();
    }
}

void BatchRun::work()
{
    Surfaces surfaces;
    std::unique_lock lock(mutex_);
    while (const std::optional<std::size_t> k = nextItem(lock))
        runItem(*k, lock, surfaces);
}

// Under the lock: the item this worker converts next, waiting for one; none when the run ends.
std::optional<std::size_t> BatchRun::nextItem(std::unique_lock<std::mutex>& lock)
{
    while (!over_) {
        if (const auto k = take())
            return k;
        if (stopped_ || (allKnown_ && window_.allStarted()))
            return std::nullopt;
        changed_.wait(lock);
    }
    return std::nullopt;
}

// The item that starts next, if one may start now: the first in order, or the seam's choice.
std::optional<std::size_t> BatchRun::take()
{
    if (stopTaken())
        return std::nullopt;
    std::optional<std::size_t> k;
    if (!control_.chooseNext)
        k = window_.firstStartable();
    else if (const std::vector<std::size_t> ready = window_.startable(); !ready.empty())
        k = control_.chooseNext(ready);
    if (k)
        window_.start(*k);
    return k;
}

// Entered and left under the lock, which it lets go while the item is worked on.
void BatchRun::runItem(std::size_t k, std::unique_lock<std::mutex>& lock, Surfaces& surfaces)
{
    const BatchItem& item = window_.item(k);
    lock.unlock();
    // An output that holds what the item would write already is kept as it is: its source is not
    // read, not even for an estimate.
    std::optional<ConversionResult> kept;
    if (!item.output.isEmpty())
        kept = keptOutput(item.source, item.output, settings_, surfaces.loadPic, surfaces.view);
    // What the header says is the item's, told with its result.
    QtMessageCatcher messages;
    PlannedEstimate planned = estimateFor(item, kept.has_value());
    const std::int64_t estimate = planned.bytes;
    budget_.acquire(k, estimate);
    lock.lock();
    if (!kept && stopTaken()) {
        giveUp(k, estimate, lock);
        return;
    }
    lock.unlock();
    BatchResult done = convert(k, std::move(kept), std::move(planned.plan), surfaces);
    done.qtMessages = messages.take();
    // The view's copy stays counted until it is handed on.
    const std::int64_t held = std::min<std::int64_t>(estimate, done.view.sizeInBytes());
    budget_.release(estimate - held);
    lock.lock();
    finish(k, std::move(done), held);
}

// The source is planned once, for the estimate and the conversion both.
PlannedEstimate BatchRun::estimateFor(const BatchItem& item, bool kept) const
{
    // With one worker nothing runs beside the item: no estimate is needed.
    if (threads_ == 1 || item.output.isEmpty() || kept)
        return {};
    return plannedConversionMemory(item.source, settings_);
}

// A stop came while the item waited for memory: it has not begun, so it never does.
void BatchRun::giveUp(std::size_t k, std::int64_t estimate, std::unique_lock<std::mutex>& lock)
{
    window_.unstart(k);
    changed_.notify_all();
    handOn_.notify_all();
    lock.unlock();
    budget_.release(estimate);
    lock.lock();
}

BatchResult BatchRun::convert(
    std::size_t k, std::optional<ConversionResult> kept, std::optional<picture::DecodePlan> plan, Surfaces& surfaces)
{
    const BatchItem& item = window_.item(k);
    if (control_.aroundItem)
        control_.aroundItem(k, ItemPhase::Starting);
    BatchResult done;
    if (item.output.isEmpty())
        done.result = ignored(item);
    else if (kept)
        done.result = std::move(*kept);
    else if (plan)
        done.result = convertPlanned(
            *plan, item.source, item.output, settings_, surfaces.loadPic, surfaces.view, OutputCheck::Done);
    else
        done.result = convertFile(
            item.source, item.output, settings_, surfaces.loadPic, surfaces.view, OutputCheck::Done);
    plan.reset();
    const QImage& view = surfaces.view.image();
    if (done.result.outcome == ConversionResult::Outcome::Converted && !control_.viewPart.isEmpty())
        done.view = view.copy(QRect(QPoint(0, 0), view.size().boundedTo(control_.viewPart)));
    // Nothing of the item stays with the worker while it waits for the next one, outside the budget.
    surfaces.loadPic.setPicture(QImage());
    surfaces.view.resize(0, 0);
    if (control_.aroundItem)
        control_.aroundItem(k, ItemPhase::Finished);
    return done;
}

// Under the lock.
void BatchRun::finish(std::size_t k, BatchResult done, std::int64_t held)
{
    const bool awaited = window_.finish(k, std::move(done), held);
    // Other workers can go on only where an item waits for this one; this worker takes the next
    // item itself.
    handOn_.notify_one();
    if (awaited)
        changed_.notify_all();
}

// Whether a stop was asked for; once taken, it holds for the rest of the batch.
bool BatchRun::stopTaken()
{
    if (!stopped_ && control_.stopRequested && control_.stopRequested()) {
        stopped_ = true;
        changed_.notify_all();
        handOn_.notify_all();
    }
    return stopped_;
}

} // namespace thumbrix
