#include "Batch.h"

#include "MemoryBudget.h"
#include "OutputName.h"
#include "PoolWorkers.h"
#include "QtMessages.h"

#include "host/AtomicFile.h"
#include "host/CaseFolding.h"
#include "host/FileSystem.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace thumbrix {

namespace {

// The names under which a path's file is known: its folder resolved with the name as it stands
// (an output not yet written is known so), and with every link resolved when it exists; in one
// letter case where the folder's file system takes both cases for one name. Two paths name the
// same file when they share a key. Each folder is resolved once for all paths.
class FileKeys {
public:
    explicit FileKeys(const FoldsCase& foldsCase)
        : foldsCase_(foldsCase)
    {
    }

    std::vector<QString> operator()(const QString& path)
    {
        std::vector<QString> keys { resolver_.resolvedFolderPath(path) };
        if (const auto canonical = resolver_.canonicalPath(path); canonical && *canonical != keys.front())
            keys.push_back(*canonical);
        for (QString& key : keys) {
            if (foldsCase_(key.left(std::max<qsizetype>(key.lastIndexOf(host::kPathSeparator), 1))))
                key = key.toCaseFolded();
        }
        return keys;
    }

private:
    const FoldsCase& foldsCase_;
    host::PathResolver resolver_;
};

// The question asked once per folder for a whole batch: a folder that cannot tell yet (an empty
// output folder) is not asked again for each of its items.
FoldsCase oncePerFolder(const FoldsCase& foldsCase)
{
    auto known = std::make_shared<std::map<QString, bool>>();
    return [known, foldsCase](const QString& folder) {
        const auto [answer, isNew] = known->try_emplace(folder);
        if (isNew)
            answer->second = foldsCase(folder);
        return answer->second;
    };
}

} // namespace

std::vector<BatchItem> planBatch(
    const QStringList& paths, const Settings& settings, const host::Clock& clock, QChar separator)
{
    std::vector<BatchItem> items;
    items.reserve(std::size_t(paths.size()));
    for (const QString& path : paths)
        items.push_back({ path, outputPathFor(path, settings, clock, separator).value_or(QString()) });
    return items;
}

std::vector<std::vector<std::size_t>> batchOrder(
    const std::vector<BatchItem>& items, const FoldsCase& foldsCase)
{
    const FoldsCase folds = oncePerFolder(foldsCase);
    std::vector<std::vector<std::size_t>> before(items.size());
    FileKeys fileKeys(folds);
    // Few files of a batch meet another's: the keys are first sorted by their hashes, a few
    // bytes each, and only the items whose hashes meet are ordered by the keys themselves.
    struct Hashed {
        std::size_t hash;
        std::uint32_t item;
        std::uint32_t output; // 1 for an output's key, 0 for a source's: 16 bytes in all
        auto operator<=>(const Hashed&) const = default;
    };
    std::vector<Hashed> hashes;
    hashes.reserve(2 * items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].output.isEmpty())
            continue; // ignored paths read and write nothing
        for (const QString* path : { &items[k].source, &items[k].output })
            for (const QString& key : fileKeys(*path))
                hashes.push_back({ qHash(key), std::uint32_t(k), path == &items[k].output ? 1u : 0u });
    }
    std::sort(hashes.begin(), hashes.end());
    std::vector<std::size_t> written; // the hashes of outputs: only their readers need counting
    for (const Hashed& h : hashes)
        if (h.output && (written.empty() || written.back() != h.hash))
            written.push_back(h.hash);
    std::vector<std::uint32_t> meeting; // the items under a hash that another item has too
    for (std::size_t at = 0; at < hashes.size();) {
        std::size_t end = at + 1;
        while (end < hashes.size() && hashes[end].hash == hashes[at].hash)
            ++end;
        if (hashes[end - 1].item != hashes[at].item)
            for (std::size_t i = at; i < end; ++i)
                meeting.push_back(hashes[i].item);
        at = end;
    }
    std::sort(meeting.begin(), meeting.end());
    meeting.erase(std::unique(meeting.begin(), meeting.end()), meeting.end());
    hashes = {};

    // Per key, its latest writer and the readers since: a writer waits for those, and through
    // the latest writer for every earlier one, so that no list grows with the writers of a file.
    std::map<QString, std::size_t> lastWriter;
    std::map<QString, std::vector<std::size_t>> readersSince;
    for (const std::size_t k : meeting) {
        const auto sources = fileKeys(items[k].source);
        const auto outputs = fileKeys(items[k].output);
        auto& wait = before[k];
        const auto waitForWriter = [&](const QString& key) {
            if (const auto w = lastWriter.find(key); w != lastWriter.end())
                wait.push_back(w->second);
        };
        for (const QString& key : sources)
            waitForWriter(key);
        for (const QString& key : outputs) {
            waitForWriter(key);
            if (const auto r = readersSince.find(key); r != readersSince.end())
                wait.insert(wait.end(), r->second.begin(), r->second.end());
        }
        std::sort(wait.begin(), wait.end());
        wait.erase(std::unique(wait.begin(), wait.end()), wait.end());
        for (const QString& key : sources)
            if (std::binary_search(written.begin(), written.end(), qHash(key)))
                readersSince[key].push_back(k);
        for (const QString& key : outputs) {
            lastWriter[key] = k;
            readersSince.erase(key);
        }
    }
    return before;
}

namespace {

// For each converted item, the last converted item that writes one of its output's names (itself
// when none after it does); the items' order is the order of the writes.
std::vector<std::size_t> lastWriters(
    const std::vector<BatchItem>& items, const std::vector<bool>& converted, FileKeys& fileKeys)
{
    std::map<QString, std::size_t> lastWriter; // by output key: the latest converted item
    std::vector<std::vector<QString>> outputKeys(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (!converted[k])
            continue;
        outputKeys[k] = fileKeys(items[k].output);
        for (const QString& key : outputKeys[k])
            lastWriter[key] = k;
    }
    std::vector<std::size_t> last(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        last[k] = k;
        for (const QString& key : outputKeys[k])
            last[k] = std::max(last[k], lastWriter[key]);
    }
    return last;
}

} // namespace

std::vector<ReplacedOutput> replacedOutputs(
    const std::vector<BatchItem>& items, const std::vector<bool>& converted, const FoldsCase& foldsCase)
{
    const FoldsCase folds = oncePerFolder(foldsCase);
    FileKeys fileKeys(folds);
    const std::vector<std::size_t> last = lastWriters(items, converted, fileKeys);
    std::vector<ReplacedOutput> replaced;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (last[k] == k)
            continue;
        // The same file dropped again writes the same picture: nothing is lost.
        const auto mine = fileKeys(items[k].source);
        const auto theirs = fileKeys(items[last[k]].source);
        const bool sameSource = std::any_of(mine.begin(), mine.end(),
            [&](const QString& key) { return std::find(theirs.begin(), theirs.end(), key) != theirs.end(); });
        if (!sameSource)
            replaced.push_back({ k, last[k] });
    }
    return replaced;
}

std::size_t outputsWritten(
    const std::vector<BatchItem>& items, const std::vector<bool>& converted, const FoldsCase& foldsCase)
{
    const FoldsCase folds = oncePerFolder(foldsCase);
    FileKeys fileKeys(folds);
    const std::vector<std::size_t> last = lastWriters(items, converted, fileKeys);
    std::size_t written = 0;
    for (std::size_t k = 0; k < items.size(); ++k)
        written += converted[k] && last[k] == k;
    return written;
}

struct BatchFeed::Keys {
    FoldsCase folds = oncePerFolder(host::foldsCase);
    FileKeys fileKeys { folds };
};

namespace {

// The item with the names of its files, and their hashes, which tell most files apart at once.
BatchFeed::Keyed keyed(BatchItem item, FileKeys& fileKeys)
{
    BatchFeed::Keyed k { std::move(item), {}, {}, {}, {} };
    if (k.item.output.isEmpty())
        return k; // ignored paths read and write nothing
    k.sourceKeys = fileKeys(k.item.source);
    k.outputKeys = fileKeys(k.item.output);
    for (const QString& key : k.sourceKeys)
        k.sourceHashes.push_back(qHash(key));
    for (const QString& key : k.outputKeys)
        k.outputHashes.push_back(qHash(key));
    return k;
}

} // namespace

BatchFeed::BatchFeed(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1))
    , keys_(std::make_unique<Keys>())
{
}

BatchFeed::~BatchFeed() = default;

void BatchFeed::push(BatchItem item)
{
    Keyed k = keyed(std::move(item), keys_->fileKeys);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return items_.size() < capacity_; });
    items_.push_back(std::move(k));
    if (items_.size() == 1)
        changed_.notify_all(); // a taker may wait for it
}

void BatchFeed::close()
{
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

std::optional<BatchFeed::Keyed> BatchFeed::tryTake(bool& ended)
{
    const std::lock_guard lock(mutex_);
    ended = closed_ && items_.empty();
    return pop();
}

std::optional<BatchFeed::Keyed> BatchFeed::take()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !items_.empty(); });
    return pop();
}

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

namespace {

// Where a batch's items come from, in order: the next one, or none, with `ended` telling whether
// none ever comes again. With `wait`, none is given only at the end.
using ItemSource = std::function<std::optional<BatchFeed::Keyed>(bool wait, bool& ended)>;

ConversionResult ignored(const BatchItem& item)
{
    return { ConversionResult::Outcome::Ignored, item.source, {}, {} };
}

// The batch knows the items from the first not yet handed on to twice the look-ahead beyond it:
// item k is in slot k % (2 * lookAhead) from the moment it is taken from the source until its
// result is handed on, and it may start once it is within the look-ahead. Every item before them
// is finished, so an item need wait only for those known.
struct Slot {
    BatchFeed::Keyed keyed; // the item and the names of its files
    std::vector<std::size_t> before; // the earlier items it waits for
    bool started = false;
    bool finished = false;
    bool awaited = false; // a later item waits for it
    std::optional<BatchResult> result;
    std::int64_t held = 0; // of the budget, by the result until it is handed on
};

bool meet(const std::vector<std::size_t>& aHashes, const std::vector<QString>& aKeys,
    const std::vector<std::size_t>& bHashes, const std::vector<QString>& bKeys)
{
    for (std::size_t i = 0; i < aHashes.size(); ++i)
        for (std::size_t j = 0; j < bHashes.size(); ++j)
            if (aHashes[i] == bHashes[j] && aKeys[i] == bKeys[j])
                return true;
    return false;
}

// Whether the later item must wait for the earlier one: one writes a file that the other reads
// or writes.
bool mustFollow(const BatchFeed::Keyed& later, const BatchFeed::Keyed& earlier)
{
    return meet(earlier.outputHashes, earlier.outputKeys, later.sourceHashes, later.sourceKeys)
        || meet(earlier.outputHashes, earlier.outputKeys, later.outputHashes, later.outputKeys)
        || meet(earlier.sourceHashes, earlier.sourceKeys, later.outputHashes, later.outputKeys);
}

BatchSummary runItems(const ItemSource& next, std::size_t countHint, const Settings& settings, int jobs,
    const std::function<void(std::size_t, const BatchResult&)>& onResult, const BatchControl& control)
{
    const int threads = std::clamp<int>(jobs, 1, int(std::clamp<std::size_t>(countHint, 1, 1 << 20)));
    const std::size_t lookAhead = 2 * std::size_t(threads);
    // Twice the items that may start, so that the next is known before a worker asks for it.
    std::vector<Slot> window(2 * lookAhead);
    const auto slot = [&](std::size_t k) -> Slot& { return window[k % window.size()]; };
    std::size_t known = 0; // items taken from the source so far
    bool allKnown = false; // the source has ended
    std::size_t startedCount = 0;
    std::mutex mutex;
    std::condition_variable changed; // for the workers
    std::condition_variable handOn; // for the calling thread, which hands the results on
    std::size_t nextToReport = 0;
    bool stopped = false; // no item starts any more
    bool over = false; // everything reported

    const auto ready = [&](std::size_t k) {
        return std::all_of(slot(k).before.begin(), slot(k).before.end(),
            [&](std::size_t i) { return i < nextToReport || slot(i).finished; });
    };
    // Whether a stop was asked for; once taken, it holds for the rest of the batch.
    const auto stopTaken = [&] {
        if (!stopped && control.stopRequested && control.stopRequested()) {
            stopped = true;
            changed.notify_all();
            handOn.notify_all();
        }
        return stopped;
    };
    // The item that starts next, if one may start now: the first in order, or the seam's choice.
    const auto take = [&]() -> std::optional<std::size_t> {
        if (stopTaken())
            return std::nullopt;
        std::vector<std::size_t> candidates;
        for (std::size_t k = nextToReport; k < std::min(known, nextToReport + lookAhead); ++k) {
            if (!slot(k).started && ready(k)) {
                if (!control.chooseNext) {
                    slot(k).started = true;
                    ++startedCount;
                    return k;
                }
                candidates.push_back(k);
            }
        }
        if (candidates.empty())
            return std::nullopt;
        const std::size_t k = control.chooseNext(candidates);
        slot(k).started = true;
        ++startedCount;
        return k;
    };

    // On the calling thread, outside the lock: fills the look-ahead from the source. The slot of a
    // new item was left by one already handed on, which no worker looks at any more; an item waits
    // for the latest earlier ones under way that write a file it reads or writes, or read a file
    // it writes (the order of writes to one file and of the reads between them is the items' order).
    const auto fill = [&](bool wait) {
        while (!allKnown && known - nextToReport < window.size()) {
            bool ended = false;
            std::optional<BatchFeed::Keyed> item = next(wait && known == nextToReport, ended);
            if (!item) {
                if (ended) {
                    const std::lock_guard lock(mutex);
                    allKnown = true;
                    changed.notify_all();
                }
                return;
            }
            Slot& s = slot(known);
            s.before.clear();
            for (std::size_t i = nextToReport; i < known; ++i)
                if (mustFollow(*item, slot(i).keyed))
                    s.before.push_back(i);
            s.keyed = std::move(*item);
            const std::lock_guard lock(mutex);
            s.started = s.finished = s.awaited = false;
            for (const std::size_t i : s.before)
                slot(i).awaited = true;
            if (++known <= nextToReport + lookAhead)
                changed.notify_one(); // it may start now: one worker may take it
        }
    };

    MemoryBudget budget(control.memoryBudget.value_or(availableMemory() / 4 * 3));

    const auto work = [&] {
        picture::PictureSurface loadPic, view;
        std::unique_lock lock(mutex);
        while (!over) {
            const auto k = take();
            if (!k) {
                if (stopped || (allKnown && startedCount == known))
                    return;
                changed.wait(lock);
                continue;
            }
            const BatchItem& item = slot(*k).keyed.item; // left alone until its result is handed on
            lock.unlock();
            // An output that holds what the item would write already is kept as it is: its source
            // is not read, not even for an estimate.
            std::optional<ConversionResult> unchanged;
            if (!item.output.isEmpty())
                unchanged = keptOutput(item.source, item.output, settings, loadPic, view);
            // What the header says is the item's, told with its result.
            QtMessageCatcher messages;
            // With one worker nothing runs beside the item: no estimate is needed. Else the source
            // is planned once, for the estimate and the conversion both.
            std::optional<picture::DecodePlan> plan;
            std::int64_t estimate = 0;
            if (threads > 1 && !item.output.isEmpty() && !unchanged) {
                PlannedEstimate planned = plannedConversionMemory(item.source, settings);
                plan = std::move(planned.plan);
                estimate = planned.bytes;
            }
            budget.acquire(*k, estimate);
            lock.lock();
            if (!unchanged && stopTaken()) {
                // A stop came while it waited for memory: it has not begun, so it never does.
                slot(*k).started = false;
                --startedCount;
                changed.notify_all();
                handOn.notify_all();
                lock.unlock();
                budget.release(estimate);
                lock.lock();
                continue;
            }
            lock.unlock();
            if (control.aroundItem)
                control.aroundItem(*k, ItemPhase::Starting);
            BatchResult done;
            done.result = item.output.isEmpty() ? ignored(item)
                : unchanged                     ? std::move(*unchanged)
                : plan
                ? convertPlanned(*plan, item.source, item.output, settings, loadPic, view, OutputCheck::Done)
                : convertFile(item.source, item.output, settings, loadPic, view, OutputCheck::Done);
            plan.reset();
            done.qtMessages = messages.take();
            if (done.result.outcome == ConversionResult::Outcome::Converted && !control.viewPart.isEmpty())
                done.view
                    = view.image().copy(QRect(QPoint(0, 0), view.image().size().boundedTo(control.viewPart)));
            // Nothing of the item stays with the worker while it waits for the next one, outside
            // the budget; the view's copy stays counted until it is handed on.
            loadPic.setPicture(QImage());
            view.resize(0, 0);
            const std::int64_t kept = std::min<std::int64_t>(estimate, done.view.sizeInBytes());
            if (control.aroundItem)
                control.aroundItem(*k, ItemPhase::Finished);
            budget.release(estimate - kept);
            lock.lock();
            slot(*k).held = kept;
            slot(*k).result = std::move(done);
            slot(*k).finished = true;
            // Other workers can go on only where an item waits for this one; this worker takes
            // the next item itself.
            handOn.notify_one();
            if (slot(*k).awaited)
                changed.notify_all();
        }
    };

    PoolWorkers workers;
    if (workers.start(threads, work) == 0) {
        // Not even one thread can be had: every file fails now rather than waiting for ever.
        BatchSummary summary;
        bool ended = false;
        while (const auto keyed = next(true, ended)) {
            const BatchItem& item = keyed->item;
            onResult(summary.items++,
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

    // While more items may come, the wait for a result is cut short now and then to take them,
    // and to let the caller show how far the batch has come.
    constexpr auto kPoll = std::chrono::milliseconds(20);
    auto lastWaiting = std::chrono::steady_clock::now();
    const auto waiting = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (control.whileWaiting && now - lastWaiting >= kPoll) {
            lastWaiting = now;
            control.whileWaiting();
        }
    };
    BatchSummary summary;
    std::unique_lock lock(mutex);
    while (true) {
        lock.unlock();
        fill(stopped);
        waiting();
        lock.lock();
        stopTaken(); // also while no worker asks, as while the source is slow to give items
        if (nextToReport == known) {
            if (allKnown)
                break;
            if (!stopped) // after a stop the source is read to its end at once
                handOn.wait_for(lock, kPoll);
            continue;
        }
        // After a stop, an item that never started is passed over; one that did is awaited.
        const auto handable
            = [&] { return slot(nextToReport).finished || (stopped && !slot(nextToReport).started); };
        if (!handOn.wait_for(lock, kPoll, handable))
            continue;
        const std::size_t index = nextToReport++;
        Slot& done = slot(index);
        if (!done.finished) {
            ++summary.notStarted;
            continue;
        }
        const BatchResult result = std::move(*done.result);
        done.result.reset();
        // The slot may take a later item as soon as the lock is let go, and one more item may start.
        const std::int64_t heldByResult = done.held;
        changed.notify_one();
        lock.unlock();
        onResult(index, result);
        budget.giveBack(heldByResult);
        lock.lock();
    }
    summary.items = known;
    summary.stopped = stopped;
    over = true;
    changed.notify_all();
    lock.unlock();
    // The outputs it replaced give their room on the disk back now, together.
    host::releaseReplacedFiles();
    return summary;
}

} // namespace

BatchSummary runBatch(const std::vector<BatchItem>& items, const Settings& settings, int jobs,
    const std::function<void(std::size_t, const BatchResult&)>& onResult, const BatchControl& control)
{
    std::size_t at = 0;
    const FoldsCase folds = oncePerFolder(host::foldsCase);
    FileKeys fileKeys(folds);
    return runItems(
        [&](bool, bool& ended) -> std::optional<BatchFeed::Keyed> {
            ended = at == items.size();
            if (ended)
                return std::nullopt;
            return keyed(items[at++], fileKeys);
        },
        items.size(), settings, jobs, onResult, control);
}

BatchSummary runBatch(BatchFeed& feed, const Settings& settings, int jobs,
    const std::function<void(std::size_t, const BatchResult&)>& onResult, const BatchControl& control)
{
    return runItems(
        [&](bool wait, bool& ended) -> std::optional<BatchFeed::Keyed> {
            if (!wait)
                return feed.tryTake(ended);
            auto item = feed.take();
            ended = !item;
            return item;
        },
        std::size_t(std::max(jobs, 1)), settings, jobs, onResult, control);
}

} // namespace thumbrix
