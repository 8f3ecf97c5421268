#include "FitSize.h"

#include <algorithm>
#include <cmath>

namespace thumbrix {

FittedSize fitSize(const TargetSize& target, float sourceWidth, float sourceHeight)
{
    const std::int32_t width = std::max<std::int32_t>(target.width, 1);
    const std::int32_t height = std::max<std::int32_t>(target.height, 1);
    FittedSize fit { width, height };
    if (!target.keepAspect)
        return fit;

    // Double precision throughout; the default rounding mode takes halves to even.
    const double fittedHeight = std::nearbyint(double(sourceHeight) * width / double(sourceWidth));
    if (fittedHeight > height) {
        fit.th = height;
        const double fittedWidth = std::nearbyint(double(sourceWidth) * height / double(sourceHeight));
        fit.tw = std::int32_t(std::min<double>(fittedWidth, width));
    } else {
        fit.th = std::int32_t(fittedHeight);
    }
    // A very elongated picture would fit to nothing on its short side.
    fit.tw = std::max<std::int32_t>(fit.tw, 1);
    fit.th = std::max<std::int32_t>(fit.th, 1);
    return fit;
}

} // namespace thumbrix
