// Any bytes as Thumbrix.ini: loading, saving and loading again give the same settings, lines
// that no write touches keep their bytes, and nothing crashes.

#include "host/IniText.h"
#include "settings/Settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Unchanged text comes back byte for byte; a written value reads back.
    thumbrix::host::IniText text(bytes);
    if (text.bytes() != bytes)
        std::abort();
    text.setValue(QStringLiteral("SaveFileSetting"), QStringLiteral("Prefix"), QStringLiteral(" a=b ;c "));
    if (thumbrix::host::IniText(text.bytes())
            .value(QStringLiteral("SaveFileSetting"), QStringLiteral("Prefix"))
        != QStringLiteral(" a=b ;c "))
        std::abort();

    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Thumbrix.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 0;
    }
    thumbrix::Settings first, second;
    thumbrix::LoadSettingsFrom(first, path, QStringLiteral("/app"));
    if (!thumbrix::SaveSettings(first))
        return 0;
    thumbrix::LoadSettingsFrom(second, path, QStringLiteral("/app"));
    // Line breaks cannot be stored in a value; they are written as blanks.
    auto flat = [](QString s) { return s.replace(u'\r', u' ').replace(u'\n', u' '); };
    first.Prefix = flat(first.Prefix);
    first.Suffix = flat(first.Suffix);
    first.FolderName = flat(first.FolderName);
    if (!(first == second))
        std::abort();
    return 0;
}
