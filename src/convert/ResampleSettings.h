#pragma once

#include "resample/FitSize.h"
#include "resample/ResampleMethod.h"
#include "settings/Settings.h"

namespace thumbrix {

/// The target size the settings ask for: Width × Height, the aspect kept when Stretch is exactly 1.
TargetSize targetSize(const Settings& settings);

/// The method the settings ask for: Commit 0 is the plain stretch, any other value averages.
Method resampleMethod(const Settings& settings);

} // namespace thumbrix
