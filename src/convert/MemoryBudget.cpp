#include "MemoryBudget.h"

#include "ConvertPicture.h"
#include "OutputChoice.h"
#include "ResampleSettings.h"
#include "host/AvailableMemory.h"
#include "resample/FitSize.h"

#include <algorithm>
#include <new>

namespace thumbrix {

std::int64_t availableMemory()
{
    try {
        return host::availableMemory();
    } catch (const std::bad_alloc&) {
        return 0; // too short even to read how much there is: one conversion at a time
    }
}

namespace {

// Memory of a conversion that does not grow with the picture: buffers, the output and its file.
constexpr std::int64_t kBaseBytes = std::int64_t(4) << 20;

std::int64_t outputBytes(const Settings& settings, QSize upright)
{
    const FittedSize fit = fitSize(targetSize(settings), float(upright.width()), float(upright.height()));
    // The target grid, the view, the copy handed to the window and the encoded file.
    return (std::int64_t(fit.tw) + 1) * (std::int64_t(fit.th) + 1) * (4 + 4 + 4 + 3);
}

std::int64_t estimateOrThrow(const picture::DecodePlan& plan, const Settings& settings)
{
    // An output that keeps transparency carries the alpha beside the colours, as a picture of its
    // own through the same steps.
    const bool alpha = picture::keepsAlpha(outputFormatOf(settings));
    if (!plan.ok())
        return kBaseBytes; // it fails early
    if (plan.way == picture::DecodeWay::Rows) {
        // A row, the running column sums and a few copies of them, a few centre rows.
        const std::int64_t perColumn = (alpha ? 2 : 1) * (4 + 12 + 3 * 12 + 2 * 4);
        return kBaseBytes + plan.decoderMemory + perColumn * plan.stored.width() + outputBytes(settings, plan.upright);
    }
    // The picture as read, laid over the background, and turned; the averaging method's grid. One
    // reduced by its blocks as the rows come is counted whole: its reader's buffers are not known.
    const QSize held = plan.decoderScales ? plan.heldSize() : plan.stored;
    const std::int64_t perPixel = (resampleMethod(settings) == Method::Plain ? 8 : 12) + (alpha ? 4 : 0);
    return kBaseBytes + plan.decoderMemory + std::int64_t(held.width()) * held.height() * perPixel
        + outputBytes(settings, plan.upright);
}

} // namespace

PlannedEstimate plannedConversionMemory(const QString& source, const Settings& settings)
{
    try {
        PlannedEstimate planned { planConversion(source, settings), 0 };
        planned.bytes = estimateOrThrow(*planned.plan, settings);
        return planned;
    } catch (const std::bad_alloc&) {
        // Memory too short even to read the header (on a worker, where nothing else would catch
        // it): the conversion itself then fails with that reason.
        return { std::nullopt, kBaseBytes };
    }
}

std::int64_t estimatedConversionMemory(const QString& source, const Settings& settings)
{
    return plannedConversionMemory(source, settings).bytes;
}

MemoryBudget::MemoryBudget(std::int64_t bytes)
    : budget_(bytes)
{
}

void MemoryBudget::acquire(std::size_t order, std::int64_t bytes)
{
    std::unique_lock lock(mutex_);
    waiting_.insert(order);
    changed_.wait(
        lock, [&] { return *waiting_.begin() == order && (running_ == 0 || inUse_ + bytes <= budget_); });
    waiting_.erase(order);
    inUse_ += bytes;
    ++running_;
    changed_.notify_all();
}

void MemoryBudget::release(std::int64_t bytes)
{
    {
        const std::lock_guard lock(mutex_);
        inUse_ -= bytes;
        --running_;
    }
    changed_.notify_all();
}

void MemoryBudget::giveBack(std::int64_t bytes)
{
    if (bytes == 0)
        return;
    {
        const std::lock_guard lock(mutex_);
        inUse_ -= bytes;
    }
    changed_.notify_all();
}

} // namespace thumbrix
