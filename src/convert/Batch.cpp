#include "Batch.h"

#include "BatchRun.h"
#include "FileKeys.h"
#include "OutputName.h"

#include "host/CaseFolding.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

namespace thumbrix {

std::vector<BatchItem> planBatch(
    const QStringList& paths, const Settings& settings, const host::Clock& clock, QChar separator)
{
    std::vector<BatchItem> items;
    items.reserve(std::size_t(paths.size()));
    for (const QString& path : paths)
        items.push_back({ path, outputPathFor(path, settings, clock, separator).value_or(QString()) });
    return items;
}

namespace {

// The items whose files may meet another item's, and the hashes of the outputs' keys. Few files
// of a batch meet another's: the keys are first sorted by their hashes, a few bytes each, and only
// the items whose hashes meet are ordered by the keys themselves.
struct MeetingItems {
    std::vector<std::uint32_t> items; // in order
    std::vector<std::size_t> writtenHashes; // sorted: only the readers of outputs need counting
};

MeetingItems meetingItems(const std::vector<BatchItem>& items, FileKeys& fileKeys)
{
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
    MeetingItems meeting;
    for (const Hashed& h : hashes)
        if (h.output && (meeting.writtenHashes.empty() || meeting.writtenHashes.back() != h.hash))
            meeting.writtenHashes.push_back(h.hash);
    for (std::size_t at = 0; at < hashes.size();) {
        std::size_t end = at + 1;
        while (end < hashes.size() && hashes[end].hash == hashes[at].hash)
            ++end;
        if (hashes[end - 1].item != hashes[at].item) // another item has this hash too
            for (std::size_t i = at; i < end; ++i)
                meeting.items.push_back(hashes[i].item);
        at = end;
    }
    std::sort(meeting.items.begin(), meeting.items.end());
    meeting.items.erase(std::unique(meeting.items.begin(), meeting.items.end()), meeting.items.end());
    return meeting;
}

// Per key, its latest writer and the readers since: a writer waits for those, and through the
// latest writer for every earlier one, so that no list grows with the writers of a file.
class WriteOrder {
public:
    explicit WriteOrder(const std::vector<std::size_t>& writtenHashes)
        : writtenHashes_(writtenHashes)
    {
    }

    // The earlier items that the item reading `sources` and writing `outputs` waits for; it is
    // then the latest to have read and written those.
    std::vector<std::size_t> add(
        std::size_t k, const std::vector<QString>& sources, const std::vector<QString>& outputs)
    {
        std::vector<std::size_t> wait;
        for (const QString& key : sources)
            waitForWriter(key, wait);
        for (const QString& key : outputs) {
            waitForWriter(key, wait);
            if (const auto r = readersSince_.find(key); r != readersSince_.end())
                wait.insert(wait.end(), r->second.begin(), r->second.end());
        }
        std::sort(wait.begin(), wait.end());
        wait.erase(std::unique(wait.begin(), wait.end()), wait.end());
        for (const QString& key : sources)
            if (std::binary_search(writtenHashes_.begin(), writtenHashes_.end(), qHash(key)))
                readersSince_[key].push_back(k);
        for (const QString& key : outputs) {
            lastWriter_[key] = k;
            readersSince_.erase(key);
        }
        return wait;
    }

private:
    void waitForWriter(const QString& key, std::vector<std::size_t>& wait) const
    {
        if (const auto w = lastWriter_.find(key); w != lastWriter_.end())
            wait.push_back(w->second);
    }

    const std::vector<std::size_t>& writtenHashes_;
    std::map<QString, std::size_t> lastWriter_;
    std::map<QString, std::vector<std::size_t>> readersSince_;
};

} // namespace

std::vector<std::vector<std::size_t>> batchOrder(
    const std::vector<BatchItem>& items, const FoldsCase& foldsCase)
{
    const FoldsCase folds = oncePerFolder(foldsCase);
    FileKeys fileKeys(folds);
    const MeetingItems meeting = meetingItems(items, fileKeys);
    WriteOrder order(meeting.writtenHashes);
    std::vector<std::vector<std::size_t>> before(items.size());
    for (const std::size_t k : meeting.items)
        before[k] = order.add(k, fileKeys(items[k].source), fileKeys(items[k].output));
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

BatchSummary runBatch(const std::vector<BatchItem>& items, const Settings& settings, int jobs,
    const std::function<void(std::size_t, const BatchResult&)>& onResult, const BatchControl& control)
{
    std::size_t at = 0;
    const FoldsCase folds = oncePerFolder(host::foldsCase);
    FileKeys fileKeys(folds);
    const auto next = [&](bool, bool& ended) -> std::optional<BatchFeed::Keyed> {
        ended = at == items.size();
        if (ended)
            return std::nullopt;
        return keyedItem(items[at++], fileKeys);
    };
    return BatchRun(next, items.size(), settings, jobs, onResult, control).run();
}

BatchSummary runBatch(BatchFeed& feed, const Settings& settings, int jobs,
    const std::function<void(std::size_t, const BatchResult&)>& onResult, const BatchControl& control)
{
    const auto next = [&](bool wait, bool& ended) -> std::optional<BatchFeed::Keyed> {
        if (!wait)
            return feed.tryTake(ended);
        auto item = feed.take();
        ended = !item;
        return item;
    };
    BatchRun run(next, std::size_t(std::max(jobs, 1)), settings, jobs, onResult, control);
    // Else an item that comes while the batch waits is taken only at the batch's next look, with
    // workers idle meanwhile.
    feed.setOnArrival([&run] { run.itemsMayHaveCome(); });
    struct Unset {
        BatchFeed& feed;
        ~Unset() { feed.setOnArrival({}); }
    } unset { feed };
    return run.run();
}

} // namespace thumbrix
