/*
 * Turns a plan made for rows into rows in sRGB, bundled with the reader and file behind them. Both
 * openers plan first and hand the plan straight to rowsOf.
 */
#include "PictureRows.h"

#include "ColourProfile.h"
#include "StreamLimits.h"

namespace thumbrix::picture {

PictureRows rowsOf(DecodePlan& plan)
{
    PictureRows opened;
    if (!plan.ok()) {
        // Any other failure returns with neither rows nor refusal, its reason left in plan.error.
        if (plan.tooLarge && !fitsStreamLimits(plan.stored.width(), plan.stored.height()))
            opened.refusal = plan.error;
        return opened;
    }
    if (plan.way != DecodeWay::Rows)
        return opened;
    // The colour step, once for every reader, before the rows leave here.
    const ColourStep colour = colourStepFor(plan.iccProfile, plan.colourModel);
    opened.rows = colouredRows(std::move(plan.rows), colour);
    opened.colourNote = colour.note;
    opened.transformation = plan.turn;
    opened.decoderMemory = plan.decoderMemory;
    // The rows may still read through both, so they move along instead of ending with the plan.
    opened.reader = std::move(plan.reader);
    opened.file = std::move(plan.file);
    return opened;
}

PictureRows openPictureRows(const QString& path)
{
    DecodePlan plan = planDecode(path, { true });
    return rowsOf(plan);
}

PictureRows openPictureRows(std::unique_ptr<QIODevice> file)
{
    DecodePlan plan = planDecode(std::move(file), { true });
    return rowsOf(plan);
}

} // namespace thumbrix::picture
