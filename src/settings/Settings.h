#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace thumbrix {

/// The defaults of the output format's keys, which a file without them stands for.
inline constexpr auto kDefaultFormat = u"bmp";
inline constexpr std::int32_t kDefaultQuality = 90;

/// The persisted settings, fields named after their keys in Thumbrix.ini.
struct Settings {
    QString iniPath; ///< the settings file; not itself stored in it
    std::int32_t stretch = 0; ///< exactly 1 keeps the source's aspect ratio
    std::int32_t width = 0; ///< target width in pixels
    std::int32_t height = 0; ///< target height in pixels
    QString prefix; ///< put in front of the base name of an output file
    QString suffix; ///< put behind the base name of an output file
    std::int16_t sameFolder = 0; ///< exactly 1 writes into folderName; anything else beside the source
    QString folderName; ///< destination folder when sameFolder is 1
    std::int16_t commit = 0; ///< 0 plain stretch; any other value the averaging filter
    std::int32_t rate = 0; ///< averaging window, in percent
    /// The kind of output file, as stored: "bmp", "png", "jpg", "webp" or "ico"; any other is bmp.
    QString format = QString::fromUtf16(kDefaultFormat);
    std::int32_t quality = kDefaultQuality; ///< of a JPEG or WebP output, 1 to 100
    QString iconSizes; ///< the further sides of an icon output's pictures, as stored ("16,32,48,256")

    friend bool operator==(const Settings&, const Settings&) = default;
};

/// The settings file's name, beside the executable.
inline constexpr auto kIniFileName = "Thumbrix.ini";

/// Fills every field from the file that belongs to the executable in `appFolder`, and sets
/// IniPath to where that file is kept: beside the executable when it can be replaced there, else
/// in the user's configuration folder, where it starts as a copy of the one beside the executable.
void loadSettings(Settings& settings, const QString& appFolder);

/// Fills every field from the file at `iniPath`; `appFolder` gives the default FolderName (see
/// host::firstOutputFolder).
void loadSettingsFrom(Settings& settings, const QString& iniPath, const QString& appFolder);

/// Writes the persisted fields to IniPath in one atomic replace; the output format's three keys
/// only where the file has them already or they differ from their defaults, so that the file of a
/// user who never chose a format keeps its bytes. On failure the file stays as it was, the values
/// stay in memory, and the reason is returned for the front end to tell.
std::optional<QString> saveSettings(const Settings& settings);

} // namespace thumbrix
