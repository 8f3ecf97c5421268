#pragma once

#include "host/Clock.h"

#include <QString>

#include <cstdint>

namespace thumbrix {

/// What the name tokens expand to: the clock for the date and time tokens, the target size for
/// $sizew and $sizeh.
struct NameContext {
    host::Clock clock;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

/// A name part after lowercasing and token expansion. `joined` tells whether the part was a
/// token, so that the caller joins it to the base name with an underscore.
QString expandNamePart(const QString& part, const NameContext& context, bool& joined);

} // namespace thumbrix
