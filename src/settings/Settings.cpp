#include "Settings.h"

#include "IniFile.h"
#include "IniNumber.h"
#include "IniStrings.h"
#include "TextUtil.h"
#include "host/AppFolder.h"
#include "host/FileName.h"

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
    const QString text = readIniString(section, key, QString::number(fallback), path);
    return parseIniInteger(text).value_or(fallback);
}

std::int16_t readInt16(const QString& path, const QString& section, const QString& key, std::int16_t fallback)
{
    const QString text = readIniString(section, key, QString::number(fallback), path);
    const auto value = parseIniInteger(text);
    if (!value || *value < std::numeric_limits<std::int16_t>::min()
        || *value > std::numeric_limits<std::int16_t>::max())
        return fallback;
    return static_cast<std::int16_t>(*value);
}

// A folder whose name is not UTF-8 keeps those bytes as lone surrogates, which no encoding of a
// settings file can hold. FolderName then holds the name as people read it (\xHH for those
// bytes), and FolderNameBytes all of its bytes, percent-encoded; they are taken while FolderName
// still reads the same, so a hand-edited FolderName wins. Files without the key read as ever.
const QString kFolderNameBytes = QStringLiteral("FolderNameBytes");

QString folderFromFile(const QString& written, const std::optional<QString>& bytes)
{
    if (!bytes || bytes->isEmpty())
        return written;
    const QString name = host::fileNameFromBytes(QByteArray::fromPercentEncoding(bytes->toLatin1()));
    return host::displayFileName(name) == written ? name : written;
}

} // namespace

void loadSettings(Settings& settings, const QString& appFolder)
{
    const QString name = QString::fromLatin1(kIniFileName);
    const QString kept = host::prepareSettingsFile(appFolder, name);
    loadSettingsFrom(settings, host::settingsFilePath(appFolder, name), appFolder);
    settings.iniPath = kept;
}

void loadSettingsFrom(Settings& settings, const QString& iniPath, const QString& appFolder)
{
    const QString& path = iniPath;
    settings.iniPath = path;
    settings.stretch = readInt32(path, kPicture, QStringLiteral("Stretch"), 0);
    settings.width = readInt32(path, kPicture, QStringLiteral("Width"), 64);
    settings.height = readInt32(path, kPicture, QStringLiteral("Height"), 64);
    // As written, NULs at the end included: a name part that no file name can hold is refused by
    // the conversion, never made into another name here.
    settings.prefix = readIniValue(path, kSaveFile, QStringLiteral("Prefix")).value_or(QStringLiteral("Tx_"));
    settings.suffix = readIniValue(path, kSaveFile, QStringLiteral("Suffix")).value_or(QString());
    settings.sameFolder = readInt16(path, kSaveFile, QStringLiteral("SameFolder"), 0);
    settings.folderName = folderFromFile(readIniString(kSaveFile, QStringLiteral("FolderName"),
                                             withTrailingSeparator(host::firstOutputFolder(appFolder)), path),
        readIniValue(path, kSaveFile, kFolderNameBytes));
    settings.commit = readInt16(path, kSupplement, QStringLiteral("Commit"), 0);
    settings.rate = readInt32(path, kSupplement, QStringLiteral("Rate"), 40);
    settings.format
        = readIniString(kSaveFile, QStringLiteral("Format"), QString::fromUtf16(kDefaultFormat), path);
    settings.quality = readInt32(path, kSaveFile, QStringLiteral("Quality"), kDefaultQuality);
    settings.iconSizes = readIniString(kSaveFile, QStringLiteral("IconSizes"), QString(), path);
}

std::optional<QString> saveSettings(const Settings& settings)
{
    const bool plainFolder = host::isPlainFileName(settings.folderName);
    std::vector<IniEntry> entries {
        { kPicture, QStringLiteral("Stretch"), QString::number(settings.stretch) },
        { kPicture, QStringLiteral("Width"), QString::number(settings.width) },
        { kPicture, QStringLiteral("Height"), QString::number(settings.height) },
        { kSaveFile, QStringLiteral("Prefix"), settings.prefix },
        { kSaveFile, QStringLiteral("Suffix"), settings.suffix },
        { kSaveFile, QStringLiteral("SameFolder"), QString::number(settings.sameFolder) },
        { kSaveFile, QStringLiteral("FolderName"),
            plainFolder ? settings.folderName : host::displayFileName(settings.folderName) },
        { kSupplement, QStringLiteral("Commit"), QString::number(settings.commit) },
        { kSupplement, QStringLiteral("Rate"), QString::number(settings.rate) },
        { kSaveFile, QStringLiteral("Format"), settings.format, QString::fromUtf16(kDefaultFormat) },
        { kSaveFile, QStringLiteral("Quality"), QString::number(settings.quality),
            QString::number(kDefaultQuality) },
        { kSaveFile, QStringLiteral("IconSizes"), settings.iconSizes, QString() },
    };
    if (!plainFolder) {
        entries.push_back({ kSaveFile, kFolderNameBytes,
            QString::fromLatin1(host::fileNameToBytes(settings.folderName).toPercentEncoding("/\\:")) });
    } else if (readIniValue(settings.iniPath, kSaveFile, kFolderNameBytes)) {
        entries.push_back({ kSaveFile, kFolderNameBytes, QString() }); // of a folder chosen before
    }
    return writeIniValues(settings.iniPath, entries);
}

} // namespace thumbrix
