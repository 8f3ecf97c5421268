#include "DrawResized.h"

#include "FitSize.h"
#include "GridTransfer.h"
#include "PixelGrid.h"
#include "PlainStretch.h"
#include "ResampleGrid.h"
#include "settings/ResizeMethod.h"

namespace thumbrix {

bool drawResized(const Settings& settings, const picture::PictureSurface& loadPic, picture::PictureSurface& view)
{
    const FittedSize fit = fitSize(settings, float(loadPic.scaleWidth()), float(loadPic.scaleHeight()));
    view.resize(fit.tw, fit.th);
    view.blank();
    // A surface is left without an image only when the memory for it could not be had.
    if (loadPic.image().isNull() || view.image().isNull())
        return false;
    if (resizeMethod(settings) == ResizeMethod::Plain)
        return plainStretch(loadPic.image(), view, fit.tw, fit.th);

    // The averaging filter always works on the picture at its full size.
    PixelGrid source(loadPic.image().width(), loadPic.image().height());
    PixelGrid target(fit.tw, fit.th);
    if (gridFromPicture(loadPic, source) != 0)
        return false;
    resampleGrid(source, target, settings.rate);
    return gridToPicture(view, target) == 0;
}

bool drawResizedRows(
    const Settings& settings, picture::RowSource& rows, const RowLayout& layout, picture::PictureSurface& view)
{
    const QSize upright = uprightSize(rows.storedSize(), layout);
    const FittedSize fit = fitSize(settings, float(upright.width()), float(upright.height()));
    view.resize(fit.tw, fit.th);
    view.blank();
    if (view.image().isNull())
        return false;
    PixelGrid target(fit.tw, fit.th);
    if (!resampleRows(rows, layout, target, settings.rate))
        return false;
    return gridToPicture(view, target) == 0;
}

} // namespace thumbrix
