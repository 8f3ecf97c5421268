/*
 * Maps stored numbers to resampling terms: Stretch 2 does not keep the aspect, Commit -1 averages.
 */
#include "ResampleSettings.h"

namespace thumbrix {

TargetSize targetSize(const Settings& settings)
{
    return { settings.width, settings.height, settings.stretch == 1 };
}

Method resampleMethod(const Settings& settings)
{
    return settings.commit == 0 ? Method::Plain : Method::Averaging;
}

} // namespace thumbrix
