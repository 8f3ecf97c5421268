#include "FileSystem.h"

#include "FileName.h"
#include "PathSeparator.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <memory>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace thumbrix::host {

#ifdef Q_OS_WIN

PathKind pathKind(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return PathKind::Missing;
    return info.isDir() ? PathKind::Folder : info.isFile() ? PathKind::File : PathKind::Other;
}

std::optional<QString> openForReading(QFile& file, const QString& path)
{
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return std::nullopt;
}

QString currentFolder()
{
    return QDir::toNativeSeparators(QDir::currentPath());
}

std::optional<QString> canonicalPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(canonical);
}

#else

PathKind pathKind(const QString& path)
{
    struct stat st { };
    if (::stat(fileNameToBytes(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unknown;
    if (S_ISREG(st.st_mode))
        return PathKind::File;
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other;
}

std::optional<QString> openForReading(QFile& file, const QString& path)
{
    const int fd = ::open(fileNameToBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return std::nullopt;
}

QString currentFolder()
{
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    const std::unique_ptr<char, Free> folder(::getcwd(nullptr, 0));
    return folder ? fileNameFromBytes(QByteArray(folder.get())) : QStringLiteral("/");
}

std::optional<QString> canonicalPath(const QString& path)
{
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    const std::unique_ptr<char, Free> resolved(::realpath(fileNameToBytes(path).constData(), nullptr));
    if (!resolved)
        return std::nullopt;
    return fileNameFromBytes(QByteArray(resolved.get()));
}

#endif

QString absolutePath(const QString& path)
{
    if (QDir::isAbsolutePath(path))
        return QDir::toNativeSeparators(QDir::cleanPath(path));
    return QDir::toNativeSeparators(QDir::cleanPath(currentFolder() + kPathSeparator + path));
}

QString resolvedFolderPath(const QString& path)
{
    const QString whole = QDir::fromNativeSeparators(absolutePath(path));
    const qsizetype cut = whole.lastIndexOf(u'/');
    const QString folder = cut <= 0 ? QStringLiteral("/") : whole.left(cut);
    const QString name = whole.mid(cut + 1);
    QString resolved = QDir::fromNativeSeparators(canonicalPath(folder).value_or(folder));
    if (!resolved.endsWith(u'/'))
        resolved += u'/';
    return QDir::toNativeSeparators(resolved + name);
}

} // namespace thumbrix::host
