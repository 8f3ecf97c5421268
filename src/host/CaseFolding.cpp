#include "CaseFolding.h"

#include "FileName.h"

#include <cstdlib>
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

struct CloseFolder {
    void operator()(DIR* d) const { ::closedir(d); }
};
using Listing = std::unique_ptr<DIR, CloseFolder>;

QByteArray swappedCase(QByteArray name)
{
    for (char& c : name)
        c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return name;
}

bool lists(DIR* listing, const QByteArray& name)
{
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing))
        if (name == entry->d_name)
            return true;
    return false;
}

// Whether the name in the folder answers to its other spelling too, a spelling that the folder
// does not list. The file it finds is not compared: exFAT and FAT through FUSE give each spelling
// an inode of its own, and two listed spellings of one inode are hard links. None when the name
// has no letters or is gone.
std::optional<bool> answersToSwappedCase(const QByteArray& folder, DIR* listing, const QByteArray& name)
{
    const QByteArray swapped = swappedCase(name);
    struct stat given {
    }, other {};
    if (swapped == name || ::lstat((folder + '/' + name).constData(), &given) != 0)
        return std::nullopt;
    if (::lstat((folder + '/' + swapped).constData(), &other) != 0)
        return false;
    return given.st_dev == other.st_dev && !lists(listing, swapped);
}

// For the others (a network share, FUSE, ...): whether the first name in the folder that has
// letters answers to the other case, else the folder's own name in its parent, on the same disk.
// None when neither has letters.
std::optional<bool> seenToFoldCase(const QByteArray& folder)
{
    const Listing entries(::opendir(folder.constData()));
    if (!entries)
        return std::nullopt;
    QByteArray first;
    while (const dirent* entry = ::readdir(entries.get())) {
        const QByteArray name(entry->d_name);
        if (swappedCase(name) != name) {
            first = name;
            break;
        }
    }
    if (!first.isEmpty())
        return answersToSwappedCase(folder, entries.get(), first);

    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    const std::unique_ptr<char, Free> resolved(::realpath(folder.constData(), nullptr));
    const QByteArray path = resolved ? QByteArray(resolved.get()) : QByteArray();
    const qsizetype cut = path.lastIndexOf('/');
    if (cut < 0 || cut + 1 == path.size())
        return std::nullopt;
    const QByteArray parent = cut == 0 ? QByteArray("/") : path.left(cut);
    struct stat inside {
    }, above {};
    if (::stat(path.constData(), &inside) != 0 || ::stat(parent.constData(), &above) != 0
        || inside.st_dev != above.st_dev)
        return std::nullopt;
    const Listing parentEntries(::opendir(parent.constData()));
    if (!parentEntries)
        return std::nullopt;
    return answersToSwappedCase(parent, parentEntries.get(), path.mid(cut + 1));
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
