#include "IniStrings.h"

#include "TextUtil.h"
#include "settings/IniFile.h"

namespace thumbrix {

QString readIniString(
    const QString& section, const QString& key, const QString& defaultText, const QString& filePath)
{
    return trimNulls(readIniValue(filePath, section, key).value_or(defaultText));
}

QString writeIniString(
    const QString& section, const QString& key, const QString& value, const QString& filePath)
{
    const bool written = !writeIniValues(filePath, { { section, key, value } });
    return written ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace thumbrix
