#pragma once

#include "GetPicture.h"

#include <QImage>
#include <QStringList>

#include <functional>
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

/// For each item, the earlier items that must be finished before it starts: those whose output
/// is its source, whose output is its output (the later one wins), or whose source is its output.
std::vector<std::vector<std::size_t>> batchOrder(const std::vector<BatchItem>& items);

/// A finished item: what became of it, and the view's image for a converted one.
struct BatchResult {
    ConversionResult result;
    QImage view;
};

/// Converts the planned items on `jobs` threads, each with picture surfaces of its own, and
/// hands every result to `onResult` in the items' order, on the calling thread, as soon as it
/// and all before it are done. Outputs are exactly those of converting the items one by one.
void runBatch(const std::vector<BatchItem>& items, const Settings& settings, int jobs,
    const std::function<void(std::size_t index, const BatchResult&)>& onResult);

} // namespace thumbrix
