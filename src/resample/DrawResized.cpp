#include "DrawResized.h"

#include "FitSize.h"
#include "GridTransfer.h"
#include "PixelGrid.h"
#include "PlainStretch.h"
#include "ResampleRows.h"
#include "picture/ImageRows.h"
#include "ResampleGrid.h"

namespace thumbrix {

bool drawResized(const Settings& settings, const picture::PictureSurface& loadPic, picture::PictureSurface& view)
{
    const FittedSize fit = fitSize(settings, float(loadPic.scaleWidth()), float(loadPic.scaleHeight()));
    view.resize(fit.tw, fit.th);
    view.blank();
    // A surface is left without an image only when the memory for it could not be had.
    if (loadPic.image().isNull() || view.image().isNull())
        return false;
    if (settings.commit == 0)
        return plainStretch(loadPic.image(), view, fit.tw, fit.th);

    // The averaging filter always works on the picture at its full size, read by rows from it as
    // from a file: the same sums as over the whole picture's grid, without a second copy of it.
    const QImage& picture = loadPic.image();
    if (picture.format() != QImage::Format_RGB32)
        return false;
    picture::ImageRows rows(picture);
    PixelGrid target(fit.tw, fit.th);
    if (!resampleRows(rows, rowLayoutFor({}, false), target, settings.rate))
        return false;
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
