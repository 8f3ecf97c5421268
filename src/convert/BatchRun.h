#pragma once

#include "Batch.h"
#include "BatchWindow.h"
#include "MemoryBudget.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace thumbrix {

// Where a batch's items come from, in order: the next one, or none, with `ended` telling whether
// none ever comes again. With `wait`, none is given only at the end.
using ItemSource = std::function<std::optional<BatchFeed::Keyed>(bool wait, bool& ended)>;
using ResultSink = std::function<void(std::size_t index, const BatchResult&)>;

// One run of a batch. The calling thread takes the items from the source and hands the results
// on in order; workers on Qt's pool convert the items as the order between them allows, each
// once the memory budget has room for it.
class BatchRun {
public:
    BatchRun(ItemSource next, std::size_t countHint, const Settings& settings, int jobs,
        const ResultSink& onResult, const BatchControl& control);
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    BatchSummary run();
    /// From the source's side, on any thread: an item may have come, or the source ended. The
    /// calling thread takes it at once rather than at its next look.
    void itemsMayHaveCome();

private:
    struct Surfaces;

    // On the calling thread.
    void fill(bool wait);
    BatchSummary handOnResults();
    void handOnNext(std::unique_lock<std::mutex>& lock, BatchSummary& summary);
    void callWhileWaiting();
    BatchSummary failEveryItem();

    // On the workers.
    void work();
    std::optional<std::size_t> nextItem(std::unique_lock<std::mutex>& lock);
    std::optional<std::size_t> take();
    void runItem(std::size_t k, std::unique_lock<std::mutex>& lock, Surfaces& surfaces);
    PlannedEstimate estimateFor(const BatchItem& item, bool kept) const;
    void giveUp(std::size_t k, std::int64_t estimate, std::unique_lock<std::mutex>& lock);
    BatchResult convert(std::size_t k, std::optional<ConversionResult> kept, std::optional<picture::DecodePlan> plan,
        Surfaces& surfaces);
    void finish(std::size_t k, BatchResult done, std::int64_t held);

    // On either, under the lock.
    bool stopTaken();

    const ItemSource next_;
    const Settings& settings_;
    const ResultSink& onResult_;
    const BatchControl& control_;
    const int threads_;

    std::mutex mutex_; // guards all below but the budget, which has its own
    BatchWindow window_; // the items known, their order and their results
    bool allKnown_ = false; // the source has ended
    bool stopped_ = false; // no item starts any more
    bool over_ = false; // everything handed on
    bool fed_ = false; // the source may have more since the calling thread last looked
    std::condition_variable changed_; // for the workers: an item may start, or the run ends
    std::condition_variable handOn_; // for the calling thread: a result may be handed on
    MemoryBudget budget_;
    std::chrono::steady_clock::time_point lastWaiting_; // the calling thread's
};

} // namespace thumbrix
