#include "SizeChange.h"

#include "FitSize.h"
#include "PlainStretch.h"

namespace thumbrix {

void SizeChange(const Settings& settings, const host::PictureSurface& loadPic, host::PictureSurface& view)
{
    const FittedSize fit = FitSize(settings, float(loadPic.scaleWidth()), float(loadPic.scaleHeight()));
    view.resize(fit.tw, fit.th);
    view.blank();
    PlainStretch(loadPic.image(), view, fit.tw, fit.th);
}

} // namespace thumbrix
