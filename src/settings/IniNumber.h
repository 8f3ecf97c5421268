#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace thumbrix {

/// Reads a settings number: blanks around it are allowed, and a fractional part is taken to the
/// nearest integer, halves to even. None when the text is no number or does not fit 32 bits.
std::optional<std::int32_t> parseIniInteger(const QString& text);

} // namespace thumbrix
