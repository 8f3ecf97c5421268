/*
 * Draws a picture into a view at its fitted size, either from a whole image or from rows read one
 * by one. Both ways size and blank the view before drawing; the averaging filter then works in a
 * grid that is copied to the view at the end.
 */
#include "SizeChange.h"

#include "FitSize.h"
#include "GridTransfer.h"
#include "PixelGrid.h"
#include "PlainStretch.h"
#include "ResampleGrid.h"

namespace thumbrix {

void SizeChange(const Settings& settings, const host::PictureSurface& loadPic, host::PictureSurface& view)
{
    const FittedSize fit = FitSize(settings, float(loadPic.scaleWidth()), float(loadPic.scaleHeight()));
    view.resize(fit.tw, fit.th);
    view.blank();
    if (settings.Commit == 0) {
        PlainStretch(loadPic.image(), view, fit.tw, fit.th);
        return;
    }

    // The averaging filter always works on the picture at its full size.
    PixelGrid source(loadPic.image().width(), loadPic.image().height());
    PixelGrid target(fit.tw, fit.th);
    GridFromPicture(loadPic, source);
    ResampleGrid(source, target, settings.Rate);
    GridToPicture(view, target);
}

bool SizeChangeRows(
    const Settings& settings, host::RowSource& rows, const RowLayout& layout, host::PictureSurface& view)
{
    const QSize upright = uprightSize(rows.storedSize(), layout);
    const FittedSize fit = FitSize(settings, float(upright.width()), float(upright.height()));
    view.resize(fit.tw, fit.th);
    view.blank();
    PixelGrid target(fit.tw, fit.th);
    // Commit is not consulted here: rows are always averaged. When reading fails, the partly
    // filled grid is dropped and the view stays blank at its new size.
    if (!ResampleRows(rows, layout, target, settings.Rate))
        return false;
    GridToPicture(view, target);
    return true;
}

} // namespace thumbrix
