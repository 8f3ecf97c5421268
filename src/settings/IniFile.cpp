/*
 * Reads and writes INI values by loading the whole file and leaving the lines to IniText. A write
 * changes the text in memory and replaces the file only as its last step, so an earlier failure
 * leaves it untouched. An empty result means no value when reading, but success when writing.
 */
#include "IniFile.h"

#include "IniText.h"
#include "host/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace thumbrix {

namespace {

std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A read that fails part-way (a failing disk, a lost network share) is no file: rewritten
    // from what was read, it would lose the rest.
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<QString> readIniValue(const QString& path, const QString& section, const QString& key)
{
    const auto bytes = readWhole(path);
    if (!bytes)
        return std::nullopt;
    return IniText(*bytes).value(section, key);
}

std::optional<QString> writeIniValues(const QString& path, const std::vector<IniEntry>& entries)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return QCoreApplication::translate("settings", "it is not a file");
    QByteArray existing;
    if (info.exists()) {
        const auto bytes = readWhole(path);
        if (!bytes)
            return QCoreApplication::translate("settings", "it cannot be read");
        existing = *bytes;
    }

    IniText text(existing);
    for (const IniEntry& entry : entries) {
        // The key is looked up in the text as earlier entries have left it. A key that is already
        // there is set even to its absentMeans value, or its old value would stay.
        if (entry.absentMeans && entry.value == *entry.absentMeans && !text.value(entry.section, entry.key))
            continue;
        text.setValue(entry.section, entry.key, entry.value);
    }
    const QByteArray out = text.bytes();
    // A file whose bytes would not change is not rewritten; a missing one is still created, even
    // when empty.
    if (info.exists() && out == existing)
        return std::nullopt;

    if (!QDir().mkpath(info.absolutePath()))
        return QCoreApplication::translate("settings", "its folder cannot be created");
    return host::writeFileAtomically(path, out);
}

} // namespace thumbrix
