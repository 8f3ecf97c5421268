#include "AtomicFile.h"

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include "FileName.h"

#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace thumbrix::host {

#ifdef Q_OS_WIN

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes)
{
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

#else

// By the name's own bytes (which need not be UTF-8), and the same steps as a save file takes:
// a link at the path is written through to its target, the new file gets the permissions of
// the one it replaces, and it is synced to disk before it is renamed into place.

namespace {

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype cut = path.lastIndexOf('/');
    return cut < 0 ? QByteArray(".") : cut == 0 ? QByteArray("/") : path.left(cut);
}

// The file a write to `path` replaces: links followed to their end, even a dangling one.
QByteArray writeTarget(QByteArray path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st { };
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        QByteArray link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.constData(), link.data(), std::size_t(link.size()));
        if (length <= 0)
            break;
        link.truncate(length);
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    return path;
}

// The temporary file: closed, and removed unless it was renamed into place.
class TemporaryFile {
public:
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.isEmpty())
            ::unlink(name_.constData());
    }

    int create(const QByteArray& target)
    {
        // The name is cut short, so that the temporary one stays within the longest a folder
        // takes (255 bytes) wherever the file's own name does.
        const QByteArray name = target.mid(target.lastIndexOf('/') + 1).left(200);
        const QByteArray stem = folderOf(target) + "/." + name + '.';
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name
                = stem + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
            fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                name_ = name;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int fd() const { return fd_; }

    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

    int renameTo(const QByteArray& target)
    {
        if (::rename(name_.constData(), target.constData()) != 0)
            return errno;
        name_.clear();
        return 0;
    }

private:
    int fd_ = -1;
    QByteArray name_;
};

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

} // namespace

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = writeTarget(fileNameToBytes(path));
    // A file made read-only stays as it is.
    if (::access(target.constData(), F_OK) == 0 && ::access(target.constData(), W_OK) != 0)
        return qt_error_string(errno);
    TemporaryFile temporary;
    if (const int error = temporary.create(target))
        return qt_error_string(error);
    struct stat replaced { };
    if (::stat(target.constData(), &replaced) == 0)
        ::fchmod(temporary.fd(), replaced.st_mode & 07777);
    if (const int error = writeAll(temporary.fd(), bytes))
        return qt_error_string(error);
    if (::fdatasync(temporary.fd()) != 0 && errno != EINVAL && errno != EROFS)
        return qt_error_string(errno);
    if (const int error = temporary.close())
        return qt_error_string(error);
    if (const int error = temporary.renameTo(target))
        return qt_error_string(error);
    return std::nullopt;
}

#endif

} // namespace thumbrix::host
