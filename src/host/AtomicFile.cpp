#include "AtomicFile.h"

#include <QCoreApplication>

#ifdef Q_OS_WIN
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#else
#include "FileName.h"

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>
#endif

namespace thumbrix::host {

#ifdef Q_OS_WIN

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes, const FileAttribute&)
{
    // A save file would write through a link: the link goes, and the file takes its name.
    if (const QFileInfo there(path); there.isSymbolicLink() || there.isJunction()) {
        QFile link(path);
        if (!link.remove())
            return link.errorString();
    }
    {
        QFile there(path);
        if (there.size() == bytes.size() && there.open(QIODevice::ReadWrite) && there.readAll() == bytes
            && there.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime))
            return std::nullopt;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

void removeLeftTemporaryFilesBeside(const QString&) { }

void prepareToReplaceFiles() { }

void releaseReplacedFiles() { }

#else

// By the name's own bytes (which need not be UTF-8), and the same steps as rename takes: a link
// at the path is replaced by the new file, and nothing changes where it points (in a shared
// folder anyone may plant a link at a name another will write). The new file gets the
// permissions of the file it replaces, and it is synced to disk before it is put in place.
//
// A run killed mid-write leaves nothing: where the file system allows it (Linux's O_TMPFILE) the
// new file has no name until it is whole. Else, and for the moment between its link and the
// rename over an old file, it has a name of our marker, and its writer holds an flock on it for
// as long as it lives. A later run removes such names that no one holds (the lock goes with the
// process, in any PID namespace, where a PID in the name could not tell a reused one).

namespace {

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype cut = path.lastIndexOf('/');
    return cut < 0 ? QByteArray(".") : cut == 0 ? QByteArray("/") : path.left(cut);
}

// What is at the name a write replaces, the name itself and not what a link there points to:
// `exists` is false when nothing is there.
struct WriteTarget {
    QByteArray path;
    struct stat status { };
    bool exists = false;
};

WriteTarget writeTarget(const QByteArray& path)
{
    WriteTarget target;
    target.path = path;
    target.exists = ::lstat(path.constData(), &target.status) == 0;
    return target;
}

struct CloseFd {
    int fd = -1;
    ~CloseFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Whether the regular file there holds exactly these bytes; read in slices, so that a large
// output is not held twice.
bool holdsBytes(const WriteTarget& target, const QByteArray& bytes)
{
    if (!S_ISREG(target.status.st_mode) || target.status.st_size != bytes.size())
        return false;
    // A link put there since the look at the name is not read through.
    const CloseFd file { ::open(target.path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) };
    if (file.fd < 0)
        return false;
    char slice[65536];
    qsizetype at = 0;
    for (;;) {
        const ssize_t got = ::read(file.fd, slice, sizeof slice);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || at + got > bytes.size())
            return false;
        if (got == 0)
            return at == bytes.size();
        if (std::memcmp(slice, bytes.constData() + at, std::size_t(got)) != 0)
            return false;
        at += got;
    }
}

QByteArray temporaryName(const QByteArray& target)
{
    // The name is cut short, so that the temporary one stays within the longest a folder
    // takes (255 bytes) wherever the file's own name does.
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1).left(200);
    return folderOf(target) + "/." + name + '.' + kTemporaryMarker
        + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
}

// ".NAME." + marker + base-36 digits + ".tmp", as temporaryName makes them.
bool isTemporaryName(std::string_view name)
{
    const std::string_view marker = kTemporaryMarker;
    if (name.size() < 2 || name.front() != '.' || !name.ends_with(".tmp"))
        return false;
    name.remove_suffix(4);
    const std::size_t at = name.rfind(marker);
    if (at == std::string_view::npos || at < 2 || name[at - 1] != '.' || at + marker.size() == name.size())
        return false;
    const std::string_view digits = name.substr(at + marker.size());
    return std::all_of(digits.begin(), digits.end(),
        [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// Removes the temporary files of ours in the folder that no living writer holds. Whoever takes
// a file's lock first owns it: a writer that finds it taken starts another.
void removeLeftTemporaryFiles(const QByteArray& folder)
{
    struct Close {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    const std::unique_ptr<DIR, Close> listing(::opendir(folder.constData()));
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (!isTemporaryName(entry->d_name))
            continue;
        const CloseFd file { ::openat(
            ::dirfd(listing.get()), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) };
        struct stat held { };
        struct stat named { };
        if (file.fd < 0 || ::fstat(file.fd, &held) != 0 || !S_ISREG(held.st_mode)
            || ::flock(file.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the file that was locked: it is ours to remove.
        if (::fstatat(::dirfd(listing.get()), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlinkat(::dirfd(listing.get()), entry->d_name, 0);
    }
}

// Once for each folder a process writes into.
void removeLeftTemporaryFilesOnce(const QByteArray& folder)
{
    static std::mutex mutex;
    static std::set<QByteArray> cleared;
    {
        const std::lock_guard lock(mutex);
        if (!cleared.insert(folder).second)
            return;
    }
    removeLeftTemporaryFiles(folder);
}

bool canLinkUnnamedFiles()
{
#ifdef O_TMPFILE
    static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
    return procFds;
#else
    return false;
#endif
}

// The new file: unnamed until it is whole where the system allows it, else under a temporary
// name; locked, closed, and its temporary name removed unless it was put in place.
class TemporaryFile {
public:
    ~TemporaryFile()
    {
        if (!name_.isEmpty())
            ::unlink(name_.constData());
        if (fd_ >= 0)
            ::close(fd_);
    }

    int create(const QByteArray& target)
    {
#ifdef O_TMPFILE
        if (canLinkUnnamedFiles()) {
            fd_ = ::open(folderOf(target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (fd_ >= 0)
                return 0;
            // A file system or kernel without unnamed files says so in one of these ways.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                return errno;
        }
#endif
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = temporaryName(target);
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno != EEXIST)
                    return errno;
                continue;
            }
            // Between its making and its lock another run may have taken it for a left one: that
            // run holds it and removes it, or has removed it already; another name is tried. A
            // disk that keeps no locks lets no run take it either, so the file goes unlocked
            // (rather than each name tried being left behind and the write failing).
            struct stat st { };
            const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            if (taken || (::fstat(fd, &st) == 0 && st.st_nlink == 0)) {
                ::close(fd);
                continue;
            }
            fd_ = fd;
            name_ = name;
            return 0;
        }
        return EEXIST;
    }

    int fd() const
    {
        return fd_;
    }

    /// Puts the whole file at `target`, in place of what is there.
    int commit(const QByteArray& target, bool replacing)
    {
        if (name_.isEmpty()) {
            // A link cannot replace a name: a new file is linked in place, one that replaces
            // another is linked under a temporary name and renamed over it.
            if (!replacing) {
                const int error = linkTo(target);
                if (error != EEXIST)
                    return error;
            }
            // Locked before it has a temporary name, so no one ever takes it for a left one.
            ::flock(fd_, LOCK_EX);
            for (int attempt = 0;; ++attempt) {
                const QByteArray name = temporaryName(target);
                const int error = linkTo(name);
                if (error == 0) {
                    name_ = name;
                    break;
                }
                if (error != EEXIST || attempt == 100)
                    return error;
            }
        }
        if (::rename(name_.constData(), target.constData()) != 0)
            return errno;
        name_.clear();
        return 0;
    }

private:
    int linkTo(const QByteArray& name) const
    {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) != 0)
            return errno;
        return 0;
    }

    int fd_ = -1;
    QByteArray name_;
};

// The files replaced, each held open by a path-only descriptor, unnamed, until a thread of
// their own lets them go, a group at a time. A file's blocks are freed when its last descriptor
// goes: for a file nothing holds, in the rename that replaces it, on the writer's thread. On a
// disk mounted to discard what is freed, each journal commit then waits for the discards, and
// every output's sync waits for a commit, so frees among the writes cost each write about a
// millisecond more; freed in groups, off the workers' path, far less. A held file stays whole
// for anyone who has it open, and nothing can reach it by a name: the rename put the new file in
// its place already. Their room is never missed: a write that finds the disk full has every held
// file let go at once, and is tried again.
class ReplacedFiles {
public:
    ~ReplacedFiles()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (releaser_.joinable())
            releaser_.join();
        closeAll(held_);
    }

    // Takes `fd` and holds it, or closes it at once when enough is held already.
    void hold(int fd, std::int64_t bytes)
    {
        {
            const std::lock_guard lock(mutex_);
            if (startReleaser() && std::int64_t(held_.size()) < limit() && heldBytes_ + bytes <= kMaxBytes) {
                held_.push_back(fd);
                heldBytes_ += bytes;
                if (held_.size() >= kGroupFiles || heldBytes_ >= kGroupBytes)
                    wake_.notify_one();
                return;
            }
        }
        ::close(fd);
    }

    // Lets go of every file held, and waits for the group the releaser is closing, if any;
    // whether there was anything to let go.
    bool releaseAll()
    {
        std::vector<int> held;
        std::unique_lock lock(mutex_);
        held.swap(held_);
        heldBytes_ = 0;
        const bool any = !held.empty() || closing_ > 0;
        lock.unlock();
        closeAll(held);
        lock.lock();
        closed_.wait(lock, [this] { return closing_ == 0; });
        return any;
    }

    // Grows the process's descriptor table once to what the held files may need, so that it is
    // not grown while the workers run: growing a table that threads share waits for every CPU
    // to pass a quiet state.
    void prepare()
    {
        const int base = ::open("/", O_PATH | O_CLOEXEC);
        if (base < 0)
            return;
        const std::int64_t wanted = base + limit() + kOtherFiles;
        rlimit open { };
        if (::getrlimit(RLIMIT_NOFILE, &open) == 0) {
            const std::int64_t allowed = open.rlim_cur == RLIM_INFINITY
                ? wanted
                : std::min<std::int64_t>(wanted, std::int64_t(open.rlim_cur) - 1);
            if (allowed > base) {
                const int far = ::fcntl(base, F_DUPFD_CLOEXEC, int(allowed));
                if (far >= 0)
                    ::close(far); // the table keeps its size
            }
        }
        ::close(base);
    }

private:
    // Started with the first file held; without a thread to be had, files are let go at once.
    bool startReleaser()
    {
        if (!releaser_.joinable() && !noReleaser_) {
            try {
                releaser_ = std::thread([this] { releaseInGroups(); });
            } catch (const std::system_error&) {
                noReleaser_ = true;
            }
        }
        return releaser_.joinable();
    }

    void releaseInGroups()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock,
                [this] { return stopping_ || held_.size() >= kGroupFiles || heldBytes_ >= kGroupBytes; });
            if (stopping_)
                return;
            std::vector<int> group;
            group.swap(held_);
            heldBytes_ = 0;
            closing_ += group.size();
            lock.unlock();
            closeAll(group); // a thread alone falls behind the workers' renames on a busy disk
            lock.lock();
            closing_ -= group.size();
            closed_.notify_all();
        }
    }

    // Each close frees one file in a journal handle of its own: several threads free them side
    // by side.
    static void closeAll(const std::vector<int>& held)
    {
        const std::size_t threads
            = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), held.size() / 64 + 1);
        std::atomic<std::size_t> next { 0 };
        const auto closeSome = [&] {
            for (std::size_t i; (i = next++) < held.size();)
                ::close(held[i]);
        };
        std::vector<std::thread> helpers;
        try {
            for (std::size_t t = 1; t < threads; ++t)
                helpers.emplace_back(closeSome);
        } catch (const std::system_error&) {
            // No thread to be had: this one closes the rest.
        }
        closeSome();
        for (std::thread& helper : helpers)
            helper.join();
    }

private:
    // Held files count against the process's descriptors: half of them at most. Their number is
    // raised as far as the held files need, where the system allows it (a desktop session's
    // default of 1024 would hold few).
    static std::int64_t limit()
    {
        static const std::int64_t files = []() -> std::int64_t {
            rlimit open { };
            if (::getrlimit(RLIMIT_NOFILE, &open) != 0)
                return 0;
            const rlim_t wanted = 2 * kMaxFiles;
            if (open.rlim_cur != RLIM_INFINITY && open.rlim_cur < wanted && open.rlim_max > open.rlim_cur) {
                rlimit raised = open;
                raised.rlim_cur = open.rlim_max == RLIM_INFINITY ? wanted : std::min(open.rlim_max, wanted);
                if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
                    open = raised;
            }
            if (open.rlim_cur == RLIM_INFINITY)
                return std::int64_t(kMaxFiles);
            return std::min<std::int64_t>(kMaxFiles, std::int64_t(open.rlim_cur / 2));
        }();
        return files;
    }

    // A group let go together: enough for their frees to share journal commits, few enough that
    // their room is a few megabytes. More are held only while a group is being closed.
    static constexpr std::size_t kGroupFiles = 128;
    static constexpr std::int64_t kGroupBytes = std::int64_t(16) << 20;
    static constexpr rlim_t kMaxFiles = 4096;
    static constexpr std::int64_t kMaxBytes = std::int64_t(128) << 20;
    // What a batch's workers have open besides the held files.
    static constexpr std::int64_t kOtherFiles = 256;

    std::mutex mutex_;
    std::condition_variable wake_, closed_;
    std::vector<int> held_;
    std::int64_t heldBytes_ = 0;
    std::size_t closing_ = 0; // taken by the releaser, not closed yet
    bool stopping_ = false;
    bool noReleaser_ = false;
    std::thread releaser_;
};

ReplacedFiles& replacedFiles()
{
    static ReplacedFiles files;
    return files;
}

int writeAll(int fd, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, std::size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        at += written;
        left -= written;
    }
    return 0;
}

// Writes the bytes into a new file and puts it in place of the target; the error number, or 0.
int replaceWith(const WriteTarget& target, const QByteArray& bytes, const FileAttribute& attribute)
{
    TemporaryFile temporary;
    if (const int error = temporary.create(target.path))
        return error;
    // Not a link's: its permissions are all bits set and mean nothing.
    if (target.exists && S_ISREG(target.status.st_mode))
        ::fchmod(temporary.fd(), target.status.st_mode & 07777);
    if (const int error = writeAll(temporary.fd(), bytes))
        return error;
    if (!attribute.value.isEmpty())
        setFileAttribute(temporary.fd(), attribute);
    if (::fdatasync(temporary.fd()) != 0 && errno != EINVAL && errno != EROFS)
        return errno;
    // The old file, held past the rename so that its blocks are not freed on the way.
#ifdef O_PATH
    const int old = target.exists && S_ISREG(target.status.st_mode)
        ? ::open(target.path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC)
        : -1;
#else
    const int old = -1; // no descriptor that holds a file without opening it for reading
#endif
    if (const int error = temporary.commit(target.path, target.exists)) {
        if (old >= 0)
            ::close(old);
        return error;
    }
    if (old >= 0)
        replacedFiles().hold(old, std::int64_t(target.status.st_blocks) * 512);
    return 0;
}

} // namespace

void removeLeftTemporaryFilesBeside(const QString& path)
{
    removeLeftTemporaryFilesOnce(folderOf(fileNameToBytes(path)));
}

std::optional<QString> writeFileAtomically(
    const QString& path, const QByteArray& bytes, const FileAttribute& attribute)
{
    const WriteTarget target = writeTarget(fileNameToBytes(path));
    // A rename would put the file in place of a pipe, a socket or a device: none of them is
    // taken for an output. A folder is not replaced either, and is told of as such by the caller.
    if (target.exists && S_ISDIR(target.status.st_mode))
        return qt_error_string(EISDIR);
    if (target.exists && !S_ISREG(target.status.st_mode) && !S_ISLNK(target.status.st_mode))
        return QCoreApplication::translate("host", "a pipe, a device or a socket of that name is in the way");
    // A file made read-only stays as it is; a link is replaced whatever it points to.
    if (target.exists && !S_ISLNK(target.status.st_mode) && ::access(target.path.constData(), W_OK) != 0)
        return qt_error_string(errno);
    removeLeftTemporaryFilesOnce(folderOf(target.path));
    // The same bytes again (a batch run once more): nothing is written, and the time tells that
    // the file is as new as the run.
    if (target.exists && holdsBytes(target, bytes)
        && ::utimensat(AT_FDCWD, target.path.constData(), nullptr, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!attribute.name.isEmpty())
            putFileAttribute(target.path, attribute); // without it, the file is only judged again
        return std::nullopt;
    }
    int error = replaceWith(target, bytes, attribute);
    // The disk is full: the replaced files still held give their room back, and it is tried again.
    if ((error == ENOSPC || error == EDQUOT) && replacedFiles().releaseAll())
        error = replaceWith(target, bytes, attribute);
    if (error)
        return qt_error_string(error);
    return std::nullopt;
}

void prepareToReplaceFiles()
{
    replacedFiles().prepare();
}

void releaseReplacedFiles()
{
    replacedFiles().releaseAll();
}

#endif

} // namespace thumbrix::host
