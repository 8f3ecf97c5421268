#pragma once

namespace thumbrix {

/// How a picture is brought to its output size.
enum class Method {
    Plain, ///< the plain stretch: each output pixel takes one source pixel
    Averaging, ///< the averaging filter: each output pixel is the weighted mean of a window
};

} // namespace thumbrix
