#include "MemoryBudget.h"

#include "OutputChoice.h"
#include "ResampleSettings.h"
#include "host/AvailableMemory.h"
#include "host/FileSystem.h"
#include "picture/PictureReader.h"
#include "picture/PictureRows.h"
#include "resample/FitSize.h"

#include <QFile>
#include <QImageReader>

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

std::int64_t estimateOrThrow(const QString& source, const Settings& settings)
{
    // An output that keeps transparency carries the alpha beside the colours, as a picture of its
    // own through the same steps.
    const bool alpha = picture::keepsAlpha(outputFormatOf(settings));
    if (settings.commit != 0) {
        const picture::PictureRows opened = picture::openPictureRows(source);
        if (opened.rows) {
            const QSize stored = opened.rows->storedSize();
            const bool turned = opened.transformation & QImageIOHandler::TransformationRotate90;
            // A row, the running column sums and a few copies of them, a few centre rows.
            const std::int64_t perColumn = (alpha ? 2 : 1) * (4 + 12 + 3 * 12 + 2 * 4);
            return kBaseBytes + opened.decoderMemory + perColumn * stored.width()
                + outputBytes(settings, turned ? stored.transposed() : stored);
        }
    }
    if (host::pathKind(source) != host::PathKind::File)
        return kBaseBytes;
    const host::OpenedFile opened = host::openFileForReading(source, picture::kReadWholeBytes);
    if (!opened.device)
        return kBaseBytes;
    QIODevice& file = *opened.device;
    // A format of the project's own readers is judged by its reader, from its header.
    if (const picture::PictureFormat* format = picture::formatOf(file.peek(picture::kFormatHeadBytes))) {
        const std::unique_ptr<picture::PictureReader> reader = format->open(file);
        const QSize stored = reader->storedSize();
        if (!reader->error().isEmpty() || !stored.isValid())
            return kBaseBytes;
        // The picture as read, laid over the background, and turned; the averaging method's grid.
        const std::int64_t perPixel = (settings.commit == 0 ? 8 : 12) + (alpha ? 4 : 0);
        const bool turned = reader->transformation() & QImageIOHandler::TransformationRotate90;
        return kBaseBytes + reader->workingMemory()
            + std::int64_t(stored.width()) * stored.height() * perPixel
            + outputBytes(settings, turned ? stored.transposed() : stored);
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QSize stored = reader.size();
    if (!stored.isValid())
        return kBaseBytes;
    std::int64_t pixels = std::int64_t(stored.width()) * stored.height();
    if (settings.commit == 0 && reader.format() == "jpeg") {
        // The plain method lets the decoder reduce by up to 8 while that leaves twice the output.
        const FittedSize fit = fitSize(targetSize(settings), float(stored.width()), float(stored.height()));
        for (const int d : { 8, 4, 2 }) {
            if (stored.width() / d >= 2 * std::max(fit.tw, fit.th)
                && stored.height() / d >= 2 * std::max(fit.tw, fit.th)) {
                pixels /= std::int64_t(d) * d;
                break;
            }
        }
    }
    // The decoded picture and the decoder's own copy of it; the averaging method's grid.
    const std::int64_t perPixel = (settings.commit == 0 ? 8 : 12) + (alpha ? 4 : 0);
    return kBaseBytes + pixels * perPixel + outputBytes(settings, stored);
}

} // namespace

std::int64_t estimatedConversionMemory(const QString& source, const Settings& settings)
{
    try {
        return estimateOrThrow(source, settings);
    } catch (const std::bad_alloc&) {
        // Memory too short even to read the header (on a worker, where nothing else would catch
        // it): the conversion itself then fails with that reason.
        return kBaseBytes;
    }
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
