#pragma once

#include "picture/DecodePlan.h"
#include "settings/Settings.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>

namespace thumbrix {

/// The memory the process can take now, in bytes (see host::availableMemory).
std::int64_t availableMemory();

/// What converting the file is expected to take at its peak, in bytes, judged from its header
/// alone (nothing is decoded): memory by the width for a picture read row by row, by the decoded
/// pixels for one read whole. A file whose header cannot be read counts as small: it fails early.
std::int64_t estimatedConversionMemory(const QString& source, const Settings& settings);

/// The source planned for its conversion (planConversion), and the estimate from that plan. No
/// plan when memory runs too short even to read the header: the conversion plans again and fails
/// with that reason.
struct PlannedEstimate {
    std::optional<picture::DecodePlan> plan;
    std::int64_t bytes = 0;
};
PlannedEstimate plannedConversionMemory(const QString& source, const Settings& settings);

/// Admits conversions while their estimates fit in the budget together, in the order of their
/// tickets: a large one waits for room rather than a later small one going first for ever. One
/// alone is always admitted, however large, so that a batch never stalls.
class MemoryBudget {
public:
    explicit MemoryBudget(std::int64_t bytes);

    /// Blocks until the conversion with ticket `order` and estimate `bytes` may run.
    void acquire(std::size_t order, std::int64_t bytes);
    /// Ends a conversion admitted with `acquire`; `bytes` of its estimate are free again.
    void release(std::int64_t bytes);
    /// Frees bytes that an ended conversion kept (its result, until it is handed on).
    void giveBack(std::int64_t bytes);

private:
    const std::int64_t budget_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::size_t> waiting_;
    std::int64_t inUse_ = 0;
    int running_ = 0;
};

} // namespace thumbrix
