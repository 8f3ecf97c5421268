#pragma once

#include "ConvertPicture.h"
#include "host/CaseFolding.h"
#include "picture/PictureLimits.h"

#include <QImage>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace thumbrix {

/// One path of a batch, and the file it will be written to (empty when it is not converted).
struct BatchItem {
    QString source;
    QString output;
};

/// Names every path in order, with one settings snapshot, as a drop converting them one by one
/// would (the clock is read for each in turn).
std::vector<BatchItem> planBatch(const QStringList& paths, const Settings& settings,
    const host::Clock& clock = host::systemClock, QChar separator = host::kPathSeparator);

/// Whether names in the folder that differ only in letter case name one file (host::foldsCase).
using FoldsCase = std::function<bool(const QString& folder)>;

/// For each item, the earlier items that must be finished before it starts: the latest whose
/// output is its source or its output (the later one wins; the earlier ones come before that one
/// in turn), and those since then whose source is its output.
std::vector<std::vector<std::size_t>> batchOrder(
    const std::vector<BatchItem>& items, const FoldsCase& foldsCase = host::foldsCase);

/// A batch output that a later item overwrote with another file's picture.
struct ReplacedOutput {
    std::size_t item; ///< whose output was replaced
    std::size_t by; ///< the last item written to that output, from another source
};

/// Of the converted items (`converted[k]` for item k), those whose output ends up holding a later
/// converted item's picture from another source file, in the items' order.
std::vector<ReplacedOutput> replacedOutputs(const std::vector<BatchItem>& items,
    const std::vector<bool>& converted, const FoldsCase& foldsCase = host::foldsCase);

/// How many output files the converted items wrote: an output written again by a later item, from
/// another source or the same one, or under another spelling of its name, counts once.
std::size_t outputsWritten(const std::vector<BatchItem>& items, const std::vector<bool>& converted,
    const FoldsCase& foldsCase = host::foldsCase);

/// A finished item: what became of it, and the view's image for a converted one.
struct BatchResult {
    ConversionResult result;
    QImage view;
    /// What Qt said while the file was converted, each once; only where the front end's message
    /// handler hands Qt's messages on (QtMessages.h).
    QStringList qtMessages;
};

/// Where a worker is with one item.
enum class ItemPhase { Starting, Finished };

/// How a caller steers a batch; every member may be left empty.
struct BatchControl {
    /// Asked before each item would start; once it gives true, no further item starts, while
    /// those already running finish.
    std::function<bool()> stopRequested;
    /// Called on the worker's thread just before an item's work begins and just after it ends
    /// (an output kept as it is, keptOutput, was judged before).
    std::function<void(std::size_t index, ItemPhase phase)> aroundItem;
    /// A test seam: of the items that may start now (in order, never empty), the one to start.
    /// Left empty, the first starts.
    std::function<std::size_t(const std::vector<std::size_t>& ready)> chooseNext;
    /// The bytes that the conversions running at once may take together, by the estimates made
    /// from their headers; a large picture waits for room. Left empty: three quarters of the
    /// memory available when the batch starts.
    std::optional<std::int64_t> memoryBudget;
    /// How much of each converted item's view its result carries, from the top-left corner: the
    /// window asks for what it shows, the converter for nothing (an empty size). Left as it is,
    /// the whole view.
    QSize viewPart { picture::kMaxPictureSide, picture::kMaxPictureSide };
    /// Called on the calling thread now and then while the batch waits for items or results.
    std::function<void()> whileWaiting;
};

/// What became of the batch as a whole.
struct BatchSummary {
    bool stopped = false; ///< a stop was asked for and taken
    std::size_t notStarted = 0; ///< items left out because of it; they got no result
    std::size_t items = 0; ///< all the batch's items
};

/// Items handed to a batch while it runs: a planner pushes them in order from a thread of its
/// own, and the batch takes them as they come, so that the first files convert before the last
/// are planned. It holds at most `capacity` items: a planner far ahead of the conversions waits.
class BatchFeed {
public:
    explicit BatchFeed(std::size_t capacity = 4096);
    ~BatchFeed();
    BatchFeed(const BatchFeed&) = delete;
    BatchFeed& operator=(const BatchFeed&) = delete;

    /// Waits while the feed is full. The names under which the item's files are known are
    /// worked out here, on the pushing thread, not on the batch's.
    void push(BatchItem item);
    /// No more items come.
    void close();

    /// An item with the names of its files (none for a path that is not converted).
    struct Keyed {
        BatchItem item;
        std::vector<QString> sourceKeys, outputKeys;
        std::vector<std::size_t> sourceHashes, outputHashes;
    };
    /// The next item if one is there; `ended` tells whether none ever comes again.
    std::optional<Keyed> tryTake(bool& ended);
    /// The next item, waiting for it; none once the feed is closed and empty.
    std::optional<Keyed> take();
    /// For a taker that waits on more than the feed: called, under the feed's lock, when an item
    /// comes into the empty feed and when it is closed. Empty: none is called.
    void setOnArrival(std::function<void()> onArrival);

private:
    std::optional<Keyed> pop();

    const std::size_t capacity_;
    struct Keys;
    std::unique_ptr<Keys> keys_; // used by the pushing thread only
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Keyed> items_;
    bool closed_ = false;
    std::function<void()> onArrival_;
};

/// Converts the planned items on `jobs` threads of Qt's pool (as many as can be started; with
/// none, every file fails with that reason), each with picture surfaces of its own, and
/// hands every result to `onResult` in the items' order, on the calling thread, as soon as it
/// and all before it are done. Outputs are exactly those of converting the items one by one; an
/// item whose output holds what it would write already (keptOutput) reads nothing of its source.
/// Workers run at most twice their number of items ahead of the last one handed on, so that
/// results waiting behind a slow item stay few.
BatchSummary runBatch(const std::vector<BatchItem>& items, const Settings& settings, int jobs,
    const std::function<void(std::size_t index, const BatchResult&)>& onResult,
    const BatchControl& control = {});

/// The same for items that come from a feed while the batch runs: each waits only for the earlier
/// items under way whose files it shares. After a stop the feed is read to its end, so that
/// `notStarted` counts every item that was not converted.
BatchSummary runBatch(BatchFeed& feed, const Settings& settings, int jobs,
    const std::function<void(std::size_t index, const BatchResult&)>& onResult,
    const BatchControl& control = {});

} // namespace thumbrix
