/*
 * Decides from a picture file's header alone how the picture will be read, and hands the decision
 * back as a plan. The overload for a path turns away whatever is not a regular file, opens the
 * rest and passes the device on; the one for a device tells the format by its first bytes, opens a
 * reader and lets planReading choose between rows, a reduced picture and a whole one. Failures are
 * not thrown here but recorded in the plan's error, so a caller asks ok() before it uses anything
 * else.
 */
#include "DecodePlan.h"

#include "PictureLimits.h"
#include "StreamLimits.h"
#include "host/FileSystem.h"

#include <QCoreApplication>

#include <algorithm>

namespace thumbrix::picture {

namespace {

QString tooLargeFor(std::int64_t width, std::int64_t height)
{
    return QCoreApplication::translate(
        "picture", "the picture is %1 × %2 pixels; a picture may have at most %3 pixels a side")
        .arg(width)
        .arg(height)
        .arg(kMaxPictureSide);
}

// Rows already taken are let go, so a failed plan never offers any.
void fail(DecodePlan& plan, const QString& error, bool tooLarge = false)
{
    plan.error = error;
    plan.tooLarge = tooLarge;
    plan.rows.reset();
}

// Rounds up, so that a partial block at the edge still gives a pixel: 1001 × 500 by 4 is 251 ×
// 125. The sum is made in 64 bits, where a width near the largest int cannot overflow.
QSize reducedBy(QSize stored, int factor)
{
    const std::int64_t f = factor;
    return QSize(int((stored.width() + f - 1) / f), int((stored.height() + f - 1) / f));
}

// The header is read; what follows decides the way, in this order, once.
void planReading(DecodePlan& plan, const DecodeWish& wish)
{
    PictureReader& reader = *plan.reader;
    plan.stored = reader.storedSize();
    plan.turn = reader.transformation();
    // Qt's quarter turns, 90 and 270 degrees, mirrored or not, all carry this bit; a half turn
    // does not.
    const bool swapsSides = plan.turn & QImageIOHandler::TransformationRotate90;
    plan.upright = swapsSides ? plan.stored.transposed() : plan.stored;
    plan.iccProfile = reader.iccProfile();
    plan.colourModel = reader.colourModel();
    plan.decoderMemory = reader.workingMemory();
    const QSize stored = plan.stored;
    const bool streams = fitsStreamLimits(stored.width(), stored.height());

    if (wish.byRows) {
        if (!streams)
            return fail(plan, beyondStreamLimits(stored.width(), stored.height()), true);
        // A reader without rows to give falls through to the checks at the end, and the picture is
        // planned whole.
        if ((plan.rows = reader.takeRows())) {
            plan.way = DecodeWay::Rows;
            return;
        }
    } else if (wish.reducedSize) {
        // The wish speaks of the upright picture, the reader of the stored one. Stored at 4000 ×
        // 3000 and turned a quarter, it is offered as 3000 × 4000; a wish for 300 × 400 becomes a
        // need of 400 × 300, a factor of 10.
        const QSize wanted = wish.reducedSize(plan.upright);
        const QSize need = swapsSides ? wanted.transposed() : wanted;
        const int factor = reductionFactor(stored, need);
        if (const int scale = reader.decoderScale(factor); scale > 1) {
            // Held only at its reduced size: that is what the picture limits bound, within the
            // limits of the decoder itself.
            if (!streams)
                return fail(plan, beyondStreamLimits(stored.width(), stored.height()), true);
            const QSize held = reducedBy(stored, scale);
            if (!fitsPictureLimits(held.width(), held.height()))
                return fail(plan, tooLargeFor(stored.width(), stored.height()), true);
            plan.way = DecodeWay::Reduced;
            plan.reduction = scale;
            plan.decoderScales = true;
            return;
        }
        // A copy is all that is decoded: the picture limits bound it alone.
        if (const QSize copy = reader.reducedSize(need); copy.isValid() && !copy.isEmpty()) {
            if (!fitsPictureLimits(copy.width(), copy.height()))
                return fail(plan, tooLargeFor(stored.width(), stored.height()), true);
            plan.way = DecodeWay::Reduced;
            plan.copy = copy;
            plan.reduction = reductionFactor(stored, copy);
            plan.decoderScales = true;
            return;
        }
        // Last of the reduced ways: blocks averaged from rows. Limits that are not met here are no
        // error yet, since the picture may still pass as a whole one below.
        const QSize held = reducedBy(stored, factor);
        if (factor > 1 && streams && fitsPictureLimits(held.width(), held.height())) {
            if ((plan.rows = reader.takeRows())) {
                plan.way = DecodeWay::Reduced;
                plan.reduction = factor;
                return;
            }
        }
    }
    // What the reader met while it was asked for rows or scales is told before any complaint about
    // the size.
    if (!reader.error().isEmpty())
        return fail(plan, reader.error());
    if (!fitsPictureLimits(stored.width(), stored.height()))
        return fail(plan, tooLargeFor(stored.width(), stored.height()), true);
    plan.way = DecodeWay::Whole;
}

} // namespace

QSize DecodePlan::heldSize() const
{
    // A whole picture keeps a reduction of 1, which gives its stored size back.
    if (!ok() || way == DecodeWay::Rows)
        return {};
    return copy.isValid() ? copy : reducedBy(stored, reduction);
}

int reductionFactor(QSize stored, QSize need)
{
    // Both quotients round down and the smaller one wins, so neither side falls below the need:
    // 4000 × 3000 for 1000 × 500 gives 4 and 6, hence 4. The inner max keeps an empty need from
    // dividing by zero.
    const int across = stored.width() / std::max(need.width(), 1);
    const int down = stored.height() / std::max(need.height(), 1);
    return std::max(std::min(across, down), 1);
}

DecodePlan planDecode(QIODevice& file, const DecodeWish& wish)
{
    DecodePlan plan;
    if (file.size() == 0) {
        fail(plan, QCoreApplication::translate("picture", "the file is empty"));
        return plan;
    }
    // Peeking leaves the device's position alone, so the reader still starts at the first byte.
    const PictureFormat* format = formatOf(file.peek(kFormatHeadBytes));
    if (!format) {
        fail(plan,
            QCoreApplication::translate("picture",
                "it is not a readable picture (the formats read are BMP, JPEG, icons, PNG, GIF, WebP, "
                "TIFF, HEIC, HEIF and AVIF)"));
        return plan;
    }
    plan.reader = format->open(file);
    if (!plan.reader->error().isEmpty())
        fail(plan, plan.reader->error());
    else
        planReading(plan, wish);
    return plan;
}

DecodePlan planDecode(std::unique_ptr<QIODevice> file, const DecodeWish& wish)
{
    DecodePlan plan = planDecode(*file, wish);
    // Only the pointer moves; the device stays at its address, where the reader was opened on it.
    plan.file = std::move(file);
    return plan;
}

DecodePlan planDecode(const QString& path, const DecodeWish& wish)
{
    DecodePlan plan;
    switch (host::pathKind(path)) {
    case host::PathKind::Missing:
        fail(plan, QCoreApplication::translate("picture", "the file does not exist"));
        return plan;
    case host::PathKind::Folder:
        fail(plan, QCoreApplication::translate("picture", "it is a folder"));
        return plan;
    case host::PathKind::Other:
        // Opening a pipe would wait for a writer, for ever.
        fail(plan,
            QCoreApplication::translate(
                "picture", "it is not a regular file (a pipe, a device or a socket)"));
        return plan;
    default:
        break;
    }
    host::OpenedFile opened = host::openFileForReading(path, kReadWholeBytes);
    if (!opened.device) {
        fail(plan,
            opened.readError.isEmpty()
                ? QCoreApplication::translate("picture", "the file cannot be opened (%1)")
                      .arg(opened.openError)
                : QCoreApplication::translate("picture", "the file cannot be read (%1)")
                      .arg(opened.readError));
        return plan;
    }
    return planDecode(std::move(opened.device), wish);
}

} // namespace thumbrix::picture
