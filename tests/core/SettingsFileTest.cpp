// Where the settings file lives: beside the program when it can be replaced there, else in the
// user's configuration folder, starting as a copy of the file beside the program. A file that
// cannot be replaced needs a read-only mount (root, as CI runs); elsewhere those tests skip.

#include "host/AppFolder.h"
#include "settings/Settings.h"

#include "Fixtures.h"
#include "Mounts.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace thumbrix;
using fixtures::readFile;
using fixtures::writeFile;

namespace {

// Points the user's configuration folder at a fresh folder for one test, and names the
// application as the program does, so that its file is <folder>/thumbrix/Thumbrix.ini.
class UserConfigFolder {
public:
    UserConfigFolder()
        : hadHome_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
        , home_(qgetenv("XDG_CONFIG_HOME"))
        , name_(QCoreApplication::applicationName())
    {
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("thumbrix"));
    }
    ~UserConfigFolder()
    {
        if (hadHome_)
            qputenv("XDG_CONFIG_HOME", home_);
        else
            qunsetenv("XDG_CONFIG_HOME");
        QCoreApplication::setApplicationName(name_);
    }
    UserConfigFolder(const UserConfigFolder&) = delete;
    UserConfigFolder& operator=(const UserConfigFolder&) = delete;

    QString file() const { return dir_.path() + "/thumbrix/Thumbrix.ini"; }
    /// A plain file where the program's folder would go, so that nothing can be made there.
    bool block() const { return writeFile(dir_.path() + "/thumbrix", "x"); }

private:
    QTemporaryDir dir_;
    bool hadHome_;
    QByteArray home_;
    QString name_;
};

constexpr char kHandMade[] = "; my own\n[PictureSetting]\nWidth=100\n";

// The file beside the program holds kHandMade and cannot be replaced.
void expectTheUsersCopy(const QString& appFolder, const UserConfigFolder& config)
{
    const QString beside = appFolder + "/Thumbrix.ini";
    // The converter reads the file beside the program while there is no copy, and writes nothing.
    EXPECT_EQ(host::settingsFilePath(appFolder, "Thumbrix.ini"), beside);
    EXPECT_FALSE(QFileInfo::exists(config.file()));

    Settings s;
    loadSettings(s, appFolder);
    EXPECT_EQ(s.iniPath, config.file());
    EXPECT_EQ(s.width, 100);
    EXPECT_EQ(readFile(config.file()), QByteArray(kHandMade));
    EXPECT_EQ(saveSettings(s), std::nullopt);
    EXPECT_TRUE(readFile(config.file()).startsWith(kHandMade));

    // Later starts use the copy, with the user's changes; it is never copied again.
    s.width = 300;
    EXPECT_EQ(saveSettings(s), std::nullopt);
    Settings later;
    loadSettings(later, appFolder);
    EXPECT_EQ(later.iniPath, config.file());
    EXPECT_EQ(later.width, 300);
    EXPECT_EQ(host::settingsFilePath(appFolder, "Thumbrix.ini"), config.file());
    EXPECT_EQ(readFile(beside), QByteArray(kHandMade));
}

TEST(SettingsFile, BesideTheProgramWhenItCanBeReplacedThere)
{
    const UserConfigFolder config;
    QTemporaryDir app;
    ASSERT_TRUE(writeFile(app.filePath("Thumbrix.ini"), kHandMade));
    Settings s;
    loadSettings(s, app.path());
    EXPECT_EQ(s.iniPath, app.filePath("Thumbrix.ini"));
    EXPECT_EQ(s.width, 100);
    EXPECT_EQ(saveSettings(s), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(config.file()));
}

TEST(SettingsFile, AnInstalledProgramKeepsItInTheUsersFolderEvenWhereItCouldWrite)
{
    // As root /usr/bin is writable; the settings still go to the user's folder.
    const UserConfigFolder config;
    for (const char* folder : { "/usr/bin", "/usr/local/bin", "/usr" }) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(host::keptSettingsFile(QString::fromLatin1(folder), "Thumbrix.ini"), config.file());
    }
}

TEST(SettingsFile, OutputsStartInTheProgramsFolderForACopyAndInThePicturesFolderWhenInstalled)
{
    const UserConfigFolder config; // also where the desktop's user-dirs.dirs is read
    QTemporaryDir home, portable;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    const struct {
        const char* name;
        QString appFolder;
        QByteArray userDirs; // user-dirs.dirs, if any
        const char* picturesBelowHome; // made, if any
        QString expected;
    } cases[] = {
        { "a copy beside a writable folder", portable.path(), "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "Bilder",
            portable.path() + "/" },
        { "installed, the desktop's pictures folder", "/usr/bin", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
            "Bilder", home.path() + "/Bilder/" },
        { "installed, the pictures folder named but missing", "/usr/bin",
            "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", nullptr, home.path() + "/" },
        { "installed, no pictures folder", "/usr/bin", {}, nullptr, home.path() + "/" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home.path()).removeRecursively();
        QDir().mkpath(home.path());
        QFile::remove(config.file());
        const QString userDirs = QFileInfo(QFileInfo(config.file()).path()).path() + "/user-dirs.dirs";
        QFile::remove(userDirs);
        if (!c.userDirs.isEmpty()) {
            ASSERT_TRUE(writeFile(userDirs, c.userDirs));
        }
        if (c.picturesBelowHome) {
            ASSERT_TRUE(QDir(home.path()).mkdir(QString::fromLatin1(c.picturesBelowHome)));
        }
        Settings s;
        loadSettings(s, c.appFolder);
        EXPECT_EQ(s.folderName, c.expected);
    }
    qputenv("HOME", oldHome);
}

TEST(SettingsFile, AFileInAReadOnlyFolderMovesToTheUsersCopy)
{
    const UserConfigFolder config;
    mounts::SmallDisk app("size=64k");
    if (!app.mounted())
        return mounts::cannotMount();
    ASSERT_TRUE(writeFile(app.path() + "/Thumbrix.ini", kHandMade));
    ASSERT_TRUE(app.makeReadOnly());
    expectTheUsersCopy(app.path(), config);
}

TEST(SettingsFile, AReadOnlyFileMovesToTheUsersCopy)
{
    const UserConfigFolder config;
    QTemporaryDir app;
    ASSERT_TRUE(writeFile(app.filePath("Thumbrix.ini"), kHandMade));
    const mounts::ReadOnlyFile readOnly(app.filePath("Thumbrix.ini"));
    if (!readOnly.readOnly())
        return mounts::cannotMount();
    expectTheUsersCopy(app.path(), config);
}

TEST(SettingsFile, AnInstalledCopyWithoutAFileStartsInTheUsersConfigFolder)
{
    const UserConfigFolder config;
    QTemporaryDir dir;
    const QString unwritable = dir.filePath("missing/folder");
    Settings s;
    loadSettings(s, unwritable);
    EXPECT_EQ(s.iniPath, config.file());
    EXPECT_EQ(s.width, 64);
    EXPECT_EQ(saveSettings(s), std::nullopt);
    EXPECT_TRUE(readFile(config.file()).startsWith("[PictureSetting]\nStretch=0\nWidth=64\n"));
}

TEST(SettingsFile, WhenTheUsersCopyCannotBeMadeTheValuesStillCarryOverAndTheSaveTellsWhy)
{
    const UserConfigFolder config;
    ASSERT_TRUE(config.block());
    mounts::SmallDisk app("size=64k");
    if (!app.mounted())
        return mounts::cannotMount();
    ASSERT_TRUE(writeFile(app.path() + "/Thumbrix.ini", kHandMade));
    ASSERT_TRUE(app.makeReadOnly());

    Settings s;
    loadSettings(s, app.path());
    EXPECT_EQ(s.iniPath, config.file());
    EXPECT_EQ(s.width, 100);
    EXPECT_EQ(saveSettings(s), QStringLiteral("its folder cannot be created"));
}

} // namespace
