/*
 * Turns a list of icon sides into sorted, distinct numbers, passing over words it cannot use: "48,
 * 16 300 16" gives 16 and 48, with allTaken false.
 */
#include "IconSizes.h"

#include <QRegularExpression>

#include <algorithm>

namespace thumbrix {

std::vector<int> iconSizesIn(const QString& text, bool* allTaken)
{
    static const QRegularExpression between(QStringLiteral("[,\\s]+"));
    static const QRegularExpression digits(QStringLiteral("^\\d{1,4}$"));
    std::vector<int> sides;
    bool all = true;
    for (const QString& word : text.split(between, Qt::SkipEmptyParts)) {
        // Four digits at most cannot overflow an int; signs and other text become 0, which the
        // range check rejects.
        const int side = digits.match(word).hasMatch() ? word.toInt() : 0;
        if (side < 1 || side > kLargestIconSide) {
            all = false;
            continue;
        }
        sides.push_back(side);
    }
    std::sort(sides.begin(), sides.end());
    sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
    if (allTaken)
        *allTaken = all;
    return sides;
}

} // namespace thumbrix
