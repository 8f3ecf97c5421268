#include "CaseFolding.h"

#include "FileName.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

namespace thumbrix::host {

namespace {

#ifdef Q_OS_LINUX

// The file systems that say so: FAT and exFAT always, ext4 and f2fs for a folder marked so.
bool saysItFoldsCase(const QByteArray& folder)
{
    struct statfs fs { };
    if (::statfs(folder.constData(), &fs) == 0
        && (fs.f_type == MSDOS_SUPER_MAGIC || fs.f_type == EXFAT_SUPER_MAGIC))
        return true;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool marked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL);
    ::close(fd);
    return marked;
}

// For the others (a network share, ...): whether the first name in the folder that has letters
// names the same file in the other case. None when the folder holds no such name.
std::optional<bool> seenToFoldCase(const QByteArray& folder)
{
    struct Close {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    const std::unique_ptr<DIR, Close> entries(::opendir(folder.constData()));
    if (!entries)
        return std::nullopt;
    while (const dirent* entry = ::readdir(entries.get())) {
        const QByteArray name(entry->d_name);
        QByteArray swapped = name;
        for (char& c : swapped)
            c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        if (swapped == name)
            continue;
        struct stat given {
        }, other {};
        if (::lstat((folder + '/' + name).constData(), &given) != 0)
            continue;
        if (::lstat((folder + '/' + swapped).constData(), &other) != 0)
            return false;
        return given.st_dev == other.st_dev && given.st_ino == other.st_ino;
    }
    return std::nullopt;
}

// None while the folder cannot tell: missing, or empty on a file system that does not say.
std::optional<bool> findFoldsCase(const QString& folder)
{
    const QByteArray bytes = fileNameToBytes(folder);
    if (saysItFoldsCase(bytes))
        return true;
    return seenToFoldCase(bytes);
}

#elif defined(Q_OS_WIN)

std::optional<bool> findFoldsCase(const QString&)
{
    return true;
}

#else

std::optional<bool> findFoldsCase(const QString&)
{
    return false;
}

#endif

} // namespace

bool foldsCase(const QString& folder)
{
    static std::mutex mutex;
    static std::map<QString, bool> known;
    {
        const std::lock_guard lock(mutex);
        if (const auto found = known.find(folder); found != known.end())
            return found->second;
    }
    const std::optional<bool> folds = findFoldsCase(folder);
    if (!folds)
        return false; // asked again next time, when the folder may have come or filled
    const std::lock_guard lock(mutex);
    known.emplace(folder, *folds);
    return *folds;
}

} // namespace thumbrix::host
