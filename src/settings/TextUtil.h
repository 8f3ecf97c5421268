#pragma once

#include "host/PathSeparator.h"

#include <QString>

namespace thumbrix {

/// The text without its trailing NUL characters.
QString trimNulls(const QString& text);

/// The path with one separator added at its end, unless it ends in one already.
QString withTrailingSeparator(const QString& path, QChar separator = host::kPathSeparator);

} // namespace thumbrix
