#pragma once

#include "Batch.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace thumbrix {

// The items of a running batch from the first not yet handed on to twice the look-ahead beyond
// it, and the order between them. Item k is in slot k % (2 * look-ahead) from the moment it is
// taken from the source until its result is handed on, and it may start once it is within the
// look-ahead. Every item before them is finished, so an item need wait only for those known.
// It has no lock of its own: the batch holds its lock around every call but those said not to
// need it.
class BatchWindow {
public:
    explicit BatchWindow(std::size_t lookAhead);

    std::size_t known() const { return known_; }
    std::size_t handedOn() const { return handedOn_; }
    bool full() const { return known_ - handedOn_ == slots_.size(); }
    bool allHandedOn() const { return handedOn_ == known_; }
    bool allStarted() const { return started_ == known_; }

    // The earlier items under way that the next item must wait for: those that write a file it
    // reads or writes, or read a file it writes (the order of writes to one file and of the reads
    // between them is the items' order). Reads only what the thread that adds items alone
    // changes, so it needs no lock there.
    std::vector<std::size_t> mustWaitFor(const BatchFeed::Keyed& item) const;
    // Adds the next item, which waits for `before`; gives whether it is within the look-ahead.
    bool add(BatchFeed::Keyed item, std::vector<std::size_t> before);

    // The first item that may start now.
    std::optional<std::size_t> firstStartable() const;
    // Every item that may start now, in order.
    std::vector<std::size_t> startable() const;
    void start(std::size_t k);
    // An item given up before its work began: as if it never started.
    void unstart(std::size_t k);
    // A started item, left alone until its result is handed on: its worker needs no lock.
    const BatchItem& item(std::size_t k) const { return slot(k).keyed.item; }
    // Keeps a started item's result, which holds `held` bytes of the memory budget; gives whether
    // a later item waits for it.
    bool finish(std::size_t k, BatchResult result, std::int64_t held);

    // Whether the next item to hand on is done with: finished, or after a stop, never started.
    bool nextSettled(bool stopped) const;
    struct HandedOn {
        std::size_t index;
        std::optional<BatchResult> result; // none for an item that never started
        std::int64_t held; // of the memory budget, by the result
    };
    // Takes the next item out of the window, which makes room for one more.
    HandedOn handOn();

private:
    struct Slot {
        BatchFeed::Keyed keyed; // the item and the names of its files
        std::vector<std::size_t> before; // the earlier items it waits for
        bool started = false;
        bool finished = false;
        bool awaited = false; // a later item waits for it
        std::optional<BatchResult> result;
        std::int64_t held = 0;
    };

    Slot& slot(std::size_t k) { return slots_[k % slots_.size()]; }
    const Slot& slot(std::size_t k) const { return slots_[k % slots_.size()]; }
    bool mayStart(std::size_t k) const;
    std::size_t startableEnd() const;

    const std::size_t lookAhead_;
    std::vector<Slot> slots_;
    std::size_t known_ = 0; // items taken from the source so far
    std::size_t handedOn_ = 0;
    std::size_t started_ = 0;
};

} // namespace thumbrix
