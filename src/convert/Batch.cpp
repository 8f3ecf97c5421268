#include "Batch.h"

#include "OutputName.h"

#include "host/FileSystem.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace thumbrix {

namespace {

// The names under which a path's file is known: its folder resolved with the name as it stands
// (an output not yet written is known so), and with every link resolved when it exists. Two
// paths name the same file when they share a key.
std::vector<QString> fileKeys(const QString& path)
{
    std::vector<QString> keys { host::resolvedFolderPath(path) };
    if (const auto canonical = host::canonicalPath(path); canonical && *canonical != keys.front())
        keys.push_back(*canonical);
#ifdef Q_OS_WIN
    for (QString& key : keys)
        key = key.toLower();
#endif
    return keys;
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

std::vector<std::vector<std::size_t>> batchOrder(const std::vector<BatchItem>& items)
{
    std::vector<std::vector<std::size_t>> before(items.size());
    std::map<QString, std::vector<std::size_t>> bySource, byOutput;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].output.isEmpty())
            continue; // ignored paths read and write nothing
        const auto sources = fileKeys(items[k].source);
        const auto outputs = fileKeys(items[k].output);
        auto& wait = before[k];
        const auto waitFor = [&wait](const std::vector<std::size_t>& earlier) {
            wait.insert(wait.end(), earlier.begin(), earlier.end());
        };
        for (const QString& key : sources)
            waitFor(byOutput[key]);
        for (const QString& key : outputs) {
            waitFor(byOutput[key]);
            waitFor(bySource[key]);
        }
        std::sort(wait.begin(), wait.end());
        wait.erase(std::unique(wait.begin(), wait.end()), wait.end());
        for (const QString& key : sources)
            bySource[key].push_back(k);
        for (const QString& key : outputs)
            byOutput[key].push_back(k);
    }
    return before;
}

void runBatch(const std::vector<BatchItem>& items, const Settings& settings, int jobs,
    const std::function<void(std::size_t, const BatchResult&)>& onResult)
{
    const std::size_t count = items.size();
    const auto before = batchOrder(items);
    std::vector<std::optional<BatchResult>> results(count);
    std::vector<bool> started(count, false), finished(count, false);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t nextToReport = 0;
    bool stop = false;

    const auto ready = [&](std::size_t k) {
        return std::all_of(before[k].begin(), before[k].end(), [&](std::size_t i) { return finished[i]; });
    };
    // The first item, in order, that may start now.
    const auto take = [&]() -> std::optional<std::size_t> {
        for (std::size_t k = nextToReport; k < count; ++k)
            if (!started[k] && ready(k)) {
                started[k] = true;
                return k;
            }
        return std::nullopt;
    };

    const auto work = [&] {
        host::PictureSurface loadPic, view;
        std::unique_lock lock(mutex);
        while (!stop) {
            const auto k = take();
            if (!k) {
                if (std::all_of(started.begin(), started.end(), [](bool s) { return s; }))
                    return;
                changed.wait(lock);
                continue;
            }
            lock.unlock();
            BatchResult done;
            done.result = items[*k].output.isEmpty()
                ? ConversionResult { ConversionResult::Outcome::Ignored, items[*k].source, {}, {} }
                : convertFile(items[*k].source, items[*k].output, settings, loadPic, view);
            if (done.result.outcome == ConversionResult::Outcome::Converted)
                done.view = view.image().copy();
            lock.lock();
            results[*k] = std::move(done);
            finished[*k] = true;
            changed.notify_all();
        }
    };

    const int threads = std::clamp<int>(jobs, 1, int(std::max<std::size_t>(count, 1)));
    std::vector<std::jthread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(work);

    std::unique_lock lock(mutex);
    while (nextToReport < count) {
        changed.wait(lock, [&] { return results[nextToReport].has_value(); });
        const BatchResult result = std::move(*results[nextToReport]);
        results[nextToReport].reset();
        const std::size_t index = nextToReport++;
        changed.notify_all();
        lock.unlock();
        onResult(index, result);
        lock.lock();
    }
    stop = true;
    changed.notify_all();
}

} // namespace thumbrix
