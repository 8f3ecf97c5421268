/*
 * Tidies string ends: trailing NULs go while inner ones stay, and an empty path becomes the
 * separator alone.
 */
#include "TextUtil.h"

namespace thumbrix {

QString trimNulls(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QChar(u'\0'))
        --end;
    return text.left(end);
}

QString withTrailingSeparator(const QString& path, QChar separator)
{
    return path.endsWith(separator) ? path : path + separator;
}

} // namespace thumbrix
