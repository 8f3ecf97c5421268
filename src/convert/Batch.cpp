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

std::vector<ReplacedOutput> replacedOutputs(
    const std::vector<BatchItem>& items, const std::vector<bool>& converted, const FoldsCase& foldsCase)
{
    const FoldsCase folds = oncePerFolder(foldsCase);
    std::map<QString, std::size_t> lastWriter; // by output key: the latest converted item
    FileKeys fileKeys(folds);
    std::vector<std::vector<QString>> outputKeys(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (!converted[k])
            continue;
        outputKeys[k] = fileKeys(items[k].output);
        for (const QString& key : outputKeys[k])
            lastWriter[key] = k;
    }
    std::vector<ReplacedOutput> replaced;
    for (std::size_t k = 0; k < items.size(); ++k) {
        std::size_t last = k;
        for (const QString& key : outputKeys[k])
            last = std::max(last, lastWriter[key]);
        if (last == k)
            continue;
        // The same file dropped again writes the same picture: nothing is lost.
        const auto mine = fileKeys(items[k].source);
        const auto theirs = fileKeys(items[last].source);
        const bool sameSource = std::any_of(mine.begin(), mine.end(),
            [&](const QString& key) { return std::find(theirs.begin(), theirs.end(), key) != theirs.end(); });
        if (!sameSource)
            replaced.push_back({ k, last });
    }
    return replaced;
}

BatchSummary runBatch(const std::vector<BatchItem>& items, const Settings& settings, int jobs,
    const std::function<void(std::size_t, const BatchResult&)>& onResult, const BatchControl& control)
{
    const std::size_t count = items.size();
    const auto before = batchOrder(items);
    std::vector<bool> prerequisite(items.size(), false); // of an item that waits for it
    for (const auto& waits : before)
        for (const std::size_t i : waits)
            prerequisite[i] = true;
    std::vector<bool> started(count, false), finished(count, false);
    std::size_t startedCount = 0;
    std::mutex mutex;
    std::condition_variable changed; // for the workers
    std::condition_variable handOn; // for the calling thread, which hands the results on
    std::size_t nextToReport = 0;
    bool stopped = false; // no item starts any more
    bool over = false; // everything reported

    const auto ready = [&](std::size_t k) {
        return std::all_of(before[k].begin(), before[k].end(), [&](std::size_t i) { return finished[i]; });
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
    const int threads = std::clamp<int>(jobs, 1, int(std::max<std::size_t>(count, 1)));
    const std::size_t lookAhead = 2 * std::size_t(threads);
    // Only the items within the look-ahead have results waiting: item k's is at k % lookAhead.
    std::vector<std::optional<BatchResult>> results(lookAhead);
    std::vector<std::int64_t> held(lookAhead, 0); // of the budget, by a result until it is handed on
    // The item that starts next, if one may start now: the first in order, or the seam's choice.
    const auto take = [&]() -> std::optional<std::size_t> {
        if (stopTaken())
            return std::nullopt;
        std::vector<std::size_t> candidates;
        for (std::size_t k = nextToReport; k < std::min(count, nextToReport + lookAhead); ++k) {
            if (!started[k] && ready(k)) {
                if (!control.chooseNext) {
                    started[k] = true;
                    ++startedCount;
                    return k;
                }
                candidates.push_back(k);
            }
        }
        if (candidates.empty())
            return std::nullopt;
        const std::size_t k = control.chooseNext(candidates);
        started[k] = true;
        ++startedCount;
        return k;
    };

    MemoryBudget budget(control.memoryBudget.value_or(availableMemory() / 4 * 3));

    const auto work = [&] {
        picture::PictureSurface loadPic, view;
        std::unique_lock lock(mutex);
        while (!over) {
            const auto k = take();
            if (!k) {
                if (stopped || startedCount == count)
                    return;
                changed.wait(lock);
                continue;
            }
            lock.unlock();
            // An output that holds what the item would write already is kept as it is: its source
            // is not read, not even for an estimate.
            std::optional<ConversionResult> unchanged;
            if (!items[*k].output.isEmpty())
                unchanged = keptOutput(items[*k].source, items[*k].output, settings, loadPic, view);
            // With one worker nothing runs beside the item: no estimate is needed.
            std::int64_t estimate = 0;
            if (threads > 1 && !items[*k].output.isEmpty() && !unchanged) {
                QtMessageCatcher headerOnly; // the conversion reads the header again and says it then
                estimate = estimatedConversionMemory(items[*k].source, settings);
            }
            budget.acquire(*k, estimate);
            lock.lock();
            if (!unchanged && stopTaken()) {
                // A stop came while it waited for memory: it has not begun, so it never does.
                started[*k] = false;
                --startedCount;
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
            QtMessageCatcher messages;
            done.result = items[*k].output.isEmpty()
                ? ConversionResult { ConversionResult::Outcome::Ignored, items[*k].source, {}, {} }
                : unchanged
                ? std::move(*unchanged)
                : convertFile(items[*k].source, items[*k].output, settings, loadPic, view, OutputCheck::Done);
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
            held[*k % lookAhead] = kept;
            results[*k % lookAhead] = std::move(done);
            finished[*k] = true;
            // Other workers can go on only where an item waited for this one; this worker takes
            // the next item itself.
            handOn.notify_one();
            if (prerequisite[*k])
                changed.notify_all();
        }
    };

    PoolWorkers workers;
    if (workers.start(threads, work) == 0) {
        // Not even one thread can be had: every file fails now rather than waiting for ever.
        for (std::size_t k = 0; k < count; ++k)
            onResult(k,
                BatchResult { items[k].output.isEmpty()
                        ? ConversionResult { ConversionResult::Outcome::Ignored, items[k].source, {}, {} }
                        : ConversionResult { ConversionResult::Outcome::Failed, items[k].source, items[k].output,
                            QCoreApplication::translate("convert",
                                "no thread could be started to convert it: the memory or the number of "
                                "threads is at the system's limit") },
                    {}, {} });
        return {};
    }

    BatchSummary summary;
    std::unique_lock lock(mutex);
    while (nextToReport < count) {
        // After a stop, an item that never started is passed over; one that did is awaited.
        handOn.wait(lock, [&] { return finished[nextToReport] || (stopped && !started[nextToReport]); });
        const std::size_t index = nextToReport++;
        if (!finished[index]) {
            ++summary.notStarted;
            continue;
        }
        const BatchResult result = std::move(*results[index % lookAhead]);
        results[index % lookAhead].reset();
        // The slot may take a later item's result as soon as the lock is let go: one more item
        // may start.
        const std::int64_t heldByResult = held[index % lookAhead];
        changed.notify_one();
        lock.unlock();
        onResult(index, result);
        budget.giveBack(heldByResult);
        lock.lock();
    }
    summary.stopped = stopped;
    over = true;
    changed.notify_all();
    lock.unlock();
    // The outputs it replaced give their room on the disk back now, together.
    host::releaseReplacedFiles();
    return summary;
}

} // namespace thumbrix
