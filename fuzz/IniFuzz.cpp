// Any bytes as Thumbrix.ini, in whatever encoding they are taken for: loading, saving and
// loading again give the same settings, lines and values that no write changes keep their
// bytes, a value the file's encoding cannot hold survives, and nothing crashes.

#include "settings/IniText.h"
#include "settings/Settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

thumbrix::Settings loaded(const QString& path)
{
    thumbrix::Settings settings;
    thumbrix::loadSettingsFrom(settings, path, QStringLiteral("/app"));
    return settings;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Unchanged text comes back byte for byte; a written value reads back.
    thumbrix::IniText text(bytes);
    if (text.bytes() != bytes)
        std::abort();
    text.setValue(QStringLiteral("SaveFileSetting"), QStringLiteral("Prefix"), QStringLiteral(" a=b ;c "));
    if (thumbrix::IniText(text.bytes())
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
    thumbrix::Settings first = loaded(path);
    if (thumbrix::saveSettings(first))
        return 0;
    const QByteArray saved = fileBytes(path);
    const thumbrix::Settings second = loaded(path);
    // Line breaks cannot be stored in a value; they are written as blanks.
    auto flat = [](QString s) { return s.replace(u'\r', u' ').replace(u'\n', u' '); };
    first.prefix = flat(first.prefix);
    first.suffix = flat(first.suffix);
    first.folderName = flat(first.folderName);
    if (!(first == second))
        std::abort();

    // Saving what was loaded changes nothing: every value keeps its bytes.
    if (thumbrix::saveSettings(second) || fileBytes(path) != saved)
        std::abort();

    // Characters that Shift-JIS has and lacks, beside whatever else the file holds.
    thumbrix::Settings third = second;
    third.prefix = QStringLiteral("写真_Café_");
    if (thumbrix::saveSettings(third) || !(loaded(path) == third))
        std::abort();
    return 0;
}
