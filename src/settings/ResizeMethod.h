#pragma once

#include "Settings.h"

namespace thumbrix {

/// How a picture is brought to the target size.
enum class ResizeMethod {
    Plain, ///< a plain stretch, from a picture that may be read reduced
    Averaging, ///< the averaging filter, over the full picture, by rows where the format allows
};

/// The method that the settings' Commit field names: 0 for the plain stretch, any other value
/// for the averaging filter.
constexpr ResizeMethod resizeMethod(const Settings& settings)
{
    return settings.commit == 0 ? ResizeMethod::Plain : ResizeMethod::Averaging;
}

} // namespace thumbrix
