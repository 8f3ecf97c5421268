#include "DrawResized.h"

#include "FitSize.h"
#include "GridTransfer.h"
#include "PixelGrid.h"
#include "PlainStretch.h"
#include "ResampleGrid.h"

namespace thumbrix {

bool drawResized(const TargetSize& target, Method method, std::int32_t rate,
    const picture::PictureSurface& loadPic, picture::PictureSurface& view)
{
    const FittedSize fit = fitSize(target, float(loadPic.scaleWidth()), float(loadPic.scaleHeight()));
    view.resize(fit.tw, fit.th);
    view.blank();
    // A surface is left without an image only when the memory for it could not be had.
    if (loadPic.image().isNull() || view.image().isNull())
        return false;
    if (method == Method::Plain)
        return plainStretch(loadPic.image(), view, fit.tw, fit.th);

    // The averaging filter always works on the picture at its full size.
    PixelGrid source(loadPic.image().width(), loadPic.image().height());
    PixelGrid fitted(fit.tw, fit.th);
    if (!gridFromPicture(loadPic, source))
        return false;
    resampleGrid(source, fitted, rate);
    return gridToPicture(view, fitted);
}

bool drawResizedRows(const TargetSize& target, std::int32_t rate, picture::RowSource& rows,
    const RowLayout& layout, picture::PictureSurface& view)
{
    const QSize upright = uprightSize(rows.storedSize(), layout);
    const FittedSize fit = fitSize(target, float(upright.width()), float(upright.height()));
    view.resize(fit.tw, fit.th);
    view.blank();
    if (view.image().isNull())
        return false;
    PixelGrid fitted(fit.tw, fit.th);
    if (!resampleRows(rows, layout, fitted, rate))
        return false;
    return gridToPicture(view, fitted);
}

} // namespace thumbrix
