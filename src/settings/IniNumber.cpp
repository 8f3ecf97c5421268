/*
 * Turns the text of a setting into a 32-bit integer by checking its form, rounding it as a double
 * and testing the range last.
 */
#include "IniNumber.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace thumbrix {

std::optional<std::int32_t> parseIniInteger(const QString& text)
{
    // Plain decimal only: no exponent, no hexadecimal, no thousands separators.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value);
    // Tested after rounding and before the cast, which is undefined out of range: 2147483647.4
    // rounds down and passes, 2147483647.5 rounds up and is refused.
    if (rounded < double(std::numeric_limits<std::int32_t>::min())
        || rounded > double(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

} // namespace thumbrix
