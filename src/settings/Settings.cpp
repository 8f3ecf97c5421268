/*
 * Moves the settings between memory and their INI file. Loading fills each field on its own, so
 * one bad number costs only that field its stored value, while saving hands all the entries over
 * in a single write. IniPath links the two: loading sets it and SaveSettings writes to it, so a
 * load or the caller must set it before a save.
 */
#include "Settings.h"

#include "IniNumber.h"
#include "IniStrings.h"
#include "TextUtil.h"
#include "host/AppFolder.h"
#include "settings/IniFile.h"

#include <limits>

namespace thumbrix {

namespace {

// Loading and saving share these section names, so that a saved key is found again.
const QString kPicture = QStringLiteral("PictureSetting");
const QString kSaveFile = QStringLiteral("SaveFileSetting");
const QString kSupplement = QStringLiteral("SupplementSetting");

// A value that is no number, or does not fit its field, takes the key's default.
std::int32_t readInt32(const QString& path, const QString& section, const QString& key, std::int32_t fallback)
{
    // The fallback also serves as the missing key's text, so a missing key and an unreadable
    // number end in the same value: for Width, both give 64.
    const QString text = GetIniString(section, key, QString::number(fallback), path);
    return parseIniInteger(text).value_or(fallback);
}

std::int16_t readInt16(const QString& path, const QString& section, const QString& key, std::int16_t fallback)
{
    const QString text = GetIniString(section, key, QString::number(fallback), path);
    const auto value = parseIniInteger(text);
    // The range is checked before narrowing: 40000 fits 32 bits but not 16, so it gives the
    // fallback instead of wrapping to -25536.
    if (!value || *value < std::numeric_limits<std::int16_t>::min()
        || *value > std::numeric_limits<std::int16_t>::max())
        return fallback;
    return static_cast<std::int16_t>(*value);
}

} // namespace

void LoadSettings(Settings& settings, const QString& appFolder)
{
    const QString name = QString::fromLatin1(kIniFileName);
    const QString kept = host::prepareSettingsFile(appFolder, name);
    LoadSettingsFrom(settings, host::settingsFilePath(appFolder, name), appFolder);
    // Must follow LoadSettingsFrom, which sets IniPath to the file it read; otherwise a later save
    // would go there and not to the kept path.
    settings.IniPath = kept;
}

// With no file at all the result is 64 by 64 at Rate 40, not the zeros that a new Settings holds.
void LoadSettingsFrom(Settings& settings, const QString& iniPath, const QString& appFolder)
{
    const QString& path = iniPath;
    settings.IniPath = path;
    settings.Stretch = readInt32(path, kPicture, QStringLiteral("Stretch"), 0);
    settings.Width = readInt32(path, kPicture, QStringLiteral("Width"), 64);
    settings.Height = readInt32(path, kPicture, QStringLiteral("Height"), 64);
    settings.Prefix = GetIniString(kSaveFile, QStringLiteral("Prefix"), QStringLiteral("Tx_"), path);
    settings.Suffix = GetIniString(kSaveFile, QStringLiteral("Suffix"), QString(), path);
    settings.SameFolder = readInt16(path, kSaveFile, QStringLiteral("SameFolder"), 0);
    // Only the default gets a closing separator; a stored folder name is taken as it stands.
    settings.FolderName = GetIniString(
        kSaveFile, QStringLiteral("FolderName"), AddBackslash(host::firstOutputFolder(appFolder)), path);
    settings.Commit = readInt16(path, kSupplement, QStringLiteral("Commit"), 0);
    settings.Rate = readInt32(path, kSupplement, QStringLiteral("Rate"), 40);
}

std::optional<QString> SaveSettings(const Settings& settings)
{
    // Sections and keys must match those in LoadSettingsFrom, or a saved value would be lost on
    // the next load.
    const std::vector<IniEntry> entries {
        { kPicture, QStringLiteral("Stretch"), QString::number(settings.Stretch) },
        { kPicture, QStringLiteral("Width"), QString::number(settings.Width) },
        { kPicture, QStringLiteral("Height"), QString::number(settings.Height) },
        { kSaveFile, QStringLiteral("Prefix"), settings.Prefix },
        { kSaveFile, QStringLiteral("Suffix"), settings.Suffix },
        { kSaveFile, QStringLiteral("SameFolder"), QString::number(settings.SameFolder) },
        { kSaveFile, QStringLiteral("FolderName"), settings.FolderName },
        { kSupplement, QStringLiteral("Commit"), QString::number(settings.Commit) },
        { kSupplement, QStringLiteral("Rate"), QString::number(settings.Rate) },
    };
    return writeIniValues(settings.IniPath, entries);
}

} // namespace thumbrix
