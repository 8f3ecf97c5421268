#include "AppFolder.h"

#include "AtomicFile.h"
#include "PathSeparator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace thumbrix::host {

namespace {

QString besideExecutable(const QString& appFolder, const QString& fileName)
{
    QString beside = appFolder;
    if (!beside.endsWith(kPathSeparator))
        beside += kPathSeparator;
    return beside + fileName;
}

// The file is replaced by a rename in its folder, so the folder must be writable too.
bool canBeReplaced(const QString& folder, const QString& file)
{
    const QFileInfo info(file);
    return QFileInfo(folder).isWritable() && (!info.exists() || info.isWritable());
}

// A program installed among the system's own (by the package, under /usr) keeps its settings with
// the user even where it could write beside itself, as root can: /usr/bin is no place for them.
bool isSystemFolder(const QString& folder)
{
#ifdef Q_OS_WIN
    (void)folder;
    return false;
#else
    return folder == u"/usr" || folder.startsWith(QStringLiteral("/usr/"));
#endif
}

} // namespace

QString applicationFolder()
{
    QString folder;
    if (QCoreApplication::instance()) {
        folder = QCoreApplication::applicationDirPath();
    } else {
#ifdef Q_OS_LINUX
        folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
#endif
        if (folder.isEmpty())
            folder = QDir::currentPath();
    }
    return QDir::toNativeSeparators(QDir::cleanPath(folder));
}

QString keptSettingsFile(const QString& appFolder, const QString& fileName)
{
    const QString beside = besideExecutable(appFolder, fileName);
    if (!isSystemFolder(appFolder) && canBeReplaced(appFolder, beside))
        return beside;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir::toNativeSeparators(QDir(config).filePath(fileName));
}

QString firstOutputFolder(const QString& appFolder)
{
    if (!isSystemFolder(appFolder))
        return appFolder;
    // Read from the desktop's user-dirs.dirs, as xdg-user-dir reads it.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString folder = !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
    return QDir::toNativeSeparators(QDir::cleanPath(folder));
}

QString settingsFilePath(const QString& appFolder, const QString& fileName)
{
    const QString kept = keptSettingsFile(appFolder, fileName);
    const QString beside = besideExecutable(appFolder, fileName);
    return QFileInfo::exists(kept) || !QFileInfo::exists(beside) ? kept : beside;
}

QString prepareSettingsFile(const QString& appFolder, const QString& fileName)
{
    const QString kept = keptSettingsFile(appFolder, fileName);
    const QString from = settingsFilePath(appFolder, fileName);
    if (from != kept) {
        QFile source(from);
        if (source.open(QIODevice::ReadOnly) && QDir().mkpath(QFileInfo(kept).absolutePath())) {
            const QByteArray bytes = source.readAll();
            if (source.error() == QFileDevice::NoError)
                writeFileAtomically(kept, bytes);
        }
    }
    return kept;
}

} // namespace thumbrix::host
