/*
 * Decides which items of a batch may run now and in what order their results leave. Items enter at
 * known_ and leave at handedOn_; both counters only grow, and the slots between them are reused as
 * a ring. An item passes through add, start, finish and handOn: add needs full() to be false, and
 * handOn needs nextSettled to be true.
 */
#include "BatchWindow.h"

#include <algorithm>

namespace thumbrix {

namespace {

// The hashes only spare string comparisons: two names may share a hash, so the keys decide. An
// empty list meets nothing.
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

} // namespace

// Twice the items that may start, so that the next is known before a worker asks for it.
BatchWindow::BatchWindow(std::size_t lookAhead)
    : lookAhead_(lookAhead)
    , slots_(2 * lookAhead)
{
}

std::vector<std::size_t> BatchWindow::mustWaitFor(const BatchFeed::Keyed& item) const
{
    std::vector<std::size_t> before;
    for (std::size_t i = handedOn_; i < known_; ++i)
        if (mustFollow(item, slot(i).keyed))
            before.push_back(i);
    return before;
}

bool BatchWindow::add(BatchFeed::Keyed item, std::vector<std::size_t> before)
{
    // The slot was left by an item already handed on, which no worker looks at any more.
    Slot& s = slot(known_);
    s.keyed = std::move(item);
    s.before = std::move(before);
    s.started = s.finished = s.awaited = false;
    for (const std::size_t i : s.before)
        slot(i).awaited = true;
    // With a look-ahead of 4 and nothing handed on, items 0 to 3 give true and item 4 gives false.
    return ++known_ <= handedOn_ + lookAhead_;
}

bool BatchWindow::mayStart(std::size_t k) const
{
    const Slot& s = slot(k);
    return !s.started && std::all_of(s.before.begin(), s.before.end(), [&](std::size_t i) {
        // The index is checked first, because the slot of an item handed on may already hold a
        // later one.
        return i < handedOn_ || slot(i).finished;
    });
}

std::size_t BatchWindow::startableEnd() const
{
    // With a look-ahead of 4 and 3 handed on, the end is 7 when 10 are known and 5 when 5 are.
    return std::min(known_, handedOn_ + lookAhead_);
}

std::optional<std::size_t> BatchWindow::firstStartable() const
{
    for (std::size_t k = handedOn_; k < startableEnd(); ++k)
        if (mayStart(k))
            return k;
    return std::nullopt;
}

std::vector<std::size_t> BatchWindow::startable() const
{
    std::vector<std::size_t> ready;
    for (std::size_t k = handedOn_; k < startableEnd(); ++k)
        if (mayStart(k))
            ready.push_back(k);
    return ready;
}

void BatchWindow::start(std::size_t k)
{
    slot(k).started = true;
    ++started_;
}

void BatchWindow::unstart(std::size_t k)
{
    slot(k).started = false;
    --started_;
}

bool BatchWindow::finish(std::size_t k, BatchResult result, std::int64_t held)
{
    Slot& s = slot(k);
    s.held = held;
    s.result = std::move(result);
    s.finished = true;
    return s.awaited;
}

// Needs an item not yet handed on. After a stop, an item that has started must still finish.
bool BatchWindow::nextSettled(bool stopped) const
{
    const Slot& s = slot(handedOn_);
    return s.finished || (stopped && !s.started);
}

BatchWindow::HandedOn BatchWindow::handOn()
{
    Slot& s = slot(handedOn_);
    HandedOn next { handedOn_++, std::nullopt, s.held };
    if (s.finished) {
        next.result = std::move(s.result);
        // Moving from an optional leaves it engaged, so it is emptied here.
        s.result.reset();
    }
    return next;
}

} // namespace thumbrix
