#pragma once

#include <QString>

#include <cstdint>

namespace thumbrix {

/// The 1-based position where the last occurrence of `pattern` in `text` begins, or 0.
/// Occurrences may overlap; an empty pattern gives the text's length.
std::int32_t findLast(const QString& text, const QString& pattern);

} // namespace thumbrix
