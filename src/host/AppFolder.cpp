#include "AppFolder.h"

#include "PathSeparator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace thumbrix::host {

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

QString settingsFilePath(const QString& appFolder, const QString& fileName)
{
    QString beside = appFolder;
    if (!beside.endsWith(kPathSeparator))
        beside += kPathSeparator;
    beside += fileName;
    if (QFileInfo::exists(beside) || QFileInfo(appFolder).isWritable())
        return beside;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir::toNativeSeparators(QDir(config).filePath(fileName));
}

} // namespace thumbrix::host
