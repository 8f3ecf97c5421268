/*
 * Tries start positions from the end backwards, so the first match met is the last occurrence.
 */
#include "FindLast.h"

namespace thumbrix {

std::int32_t findLast(const QString& text, const QString& pattern)
{
    for (qsizetype pos = text.size(); pos >= 1; --pos) {
        if (QStringView(text).mid(pos - 1, pattern.size()) == pattern)
            return std::int32_t(pos);
    }
    return 0;
}

} // namespace thumbrix
