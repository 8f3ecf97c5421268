/*
 * Looks up one INI value; the value and the default alike pass through trimNulls.
 */
#include "IniStrings.h"

#include "TextUtil.h"
#include "IniFile.h"

namespace thumbrix {

QString readIniString(
    const QString& section, const QString& key, const QString& defaultText, const QString& filePath)
{
    return trimNulls(readIniValue(filePath, section, key).value_or(defaultText));
}

} // namespace thumbrix
