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
    return BatchRun(next, std::size_t(std::max(jobs, 1)), settings, jobs, onResult, control).run();
}

} // namespace thumbrix
