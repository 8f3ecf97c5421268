/*
 * Asks the system about paths through POSIX calls: what they are, when they changed, what they
 * hold. Names are encoded by nameToBytes on the way in and decoded by nameFromBytes on the way
 * out. Failures come back as values, and nothing is kept between calls.
 */
#include "PathInfo.h"

#include "NameBytes.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace thumbrix::cli {

namespace {

// Reads errno, so it must run before another call can change it.
QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

std::optional<struct stat> statOf(const QString& path)
{
    struct stat info { };
    // stat follows links: the answer is about the target, and a dangling link fails.
    if (::stat(nameToBytes(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd > 0)
            ::close(fd);
    }
};

} // namespace

PathKind pathKind(const QString& path)
{
    const auto info = statOf(path);
    // Every failure of stat counts as missing, a folder above that may not be searched included.
    if (!info)
        return PathKind::Missing;
    if (S_ISDIR(info->st_mode))
        return PathKind::Folder;
    if (S_ISREG(info->st_mode))
        return PathKind::File;
    return PathKind::Other;
}

std::optional<FileTime> modificationTime(const QString& path)
{
    const auto info = statOf(path);
    if (!info)
        return std::nullopt;
    return FileTime { info->st_mtim.tv_sec, info->st_mtim.tv_nsec };
}

std::optional<FolderId> folderId(const QString& path)
{
    const auto info = statOf(path);
    if (!info || !S_ISDIR(info->st_mode))
        return std::nullopt;
    // Device and inode together name a folder, whichever path or link led to it.
    return FolderId { std::uint64_t(info->st_dev), std::uint64_t(info->st_ino) };
}

FolderEntries listFolder(const QString& path)
{
    FolderEntries entries;
    const std::unique_ptr<DIR, FolderCloser> folder(::opendir(nameToBytes(path).constData()));
    if (!folder) {
        entries.error = lastError();
        return entries;
    }
    std::vector<QByteArray> names;
    errno = 0;
    while (const dirent* entry = ::readdir(folder.get())) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
        // readdir returns null both at the end and on failure, and only errno tells them apart; it
        // is cleared again because the work on a name may have set it.
        errno = 0;
    }
    if (errno != 0) {
        entries.error = lastError();
        return entries;
    }
    // Sorted as bytes before decoding, so the order depends on no locale: "B" comes before "a".
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names)
        entries.names.push_back(nameFromBytes(name));
    return entries;
}

std::optional<QString> makeFolders(const QString& path)
{
    const QByteArray bytes = nameToBytes(path);
    // Each prefix of the path that ends before a separator, then the whole path.
    for (qsizetype end = 1; end <= bytes.size(); ++end) {
        // "/a/b" stops at 2 and 4, making "/a" and then "/a/b"; starting at 1 keeps the empty
        // prefix before the leading separator out.
        if (end < bytes.size() && bytes[end] != '/')
            continue;
        const QByteArray step = bytes.left(end);
        // EEXIST also comes for a plain file of that name, so the stat below checks that the step
        // is a folder or a link to one.
        if (::mkdir(step.constData(), 0777) != 0 && errno != EEXIST)
            return lastError();
        struct stat info { };
        if (::stat(step.constData(), &info) != 0)
            return lastError();
        if (!S_ISDIR(info.st_mode))
            return QStringLiteral("%1 is not a folder").arg(nameFromBytes(step));
    }
    return std::nullopt;
}

FileContents readWholeFile(const QString& path)
{
    FileContents contents;
    const bool standardInput = path == u"-";
    const FdCloser file { standardInput ? 0 : ::open(nameToBytes(path).constData(), O_RDONLY | O_CLOEXEC) };
    if (file.fd < 0) {
        contents.error = lastError();
        return contents;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            // A signal broke off the read before any data came: it is tried again.
            if (errno == EINTR)
                continue;
            contents.error = lastError();
            // What was read before the error is dropped, so no caller takes a part for the whole.
            contents.bytes.clear();
            return contents;
        }
        contents.bytes.append(buffer, got);
    }
    return contents;
}

QString currentFolder()
{
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return QDir::currentPath();
        // ERANGE means the path did not fit: the buffer doubles from 4096 until it does.
        buffer.resize(buffer.size() * 2);
    }
    return nameFromBytes(QByteArray(buffer.data()));
}

QString absolutePath(const QString& path)
{
    // cleanPath works on the text alone: "/a/link/../b" becomes "/a/b", wherever the link leads.
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : currentFolder() + u'/' + path);
}

} // namespace thumbrix::cli
