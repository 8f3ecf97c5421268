#include "FileAttribute.h"

#include "AtomicFile.h"
#include "FileName.h"

#ifdef Q_OS_LINUX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace thumbrix::host {

#ifdef Q_OS_LINUX

bool setFileAttribute(int fd, const FileAttribute& attribute)
{
    return ::fsetxattr(fd, attribute.name.constData(), attribute.value.constData(),
               std::size_t(attribute.value.size()), 0)
        == 0;
}

bool putFileAttribute(const QByteArray& path, const FileAttribute& attribute)
{
    if (!attribute.value.isEmpty())
        return ::lsetxattr(path.constData(), attribute.name.constData(), attribute.value.constData(),
                   std::size_t(attribute.value.size()), 0)
            == 0;
    return ::lremovexattr(path.constData(), attribute.name.constData()) == 0 || errno == ENODATA;
}

ExistingFile::ExistingFile(const QString& path, const QByteArray& attributeName)
    : path_(path)
    , bytesOfPath_(fileNameToBytes(path))
{
    // Not blocking: a pipe of that name would wait for a writer.
    fd_ = ::open(bytesOfPath_.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status { };
    if (fd_ < 0 || ::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = status.st_size;
    // Longer values than this are none of ours.
    char value[256];
    const ssize_t length = ::fgetxattr(fd_, attributeName.constData(), value, sizeof value);
    if (length > 0)
        attribute_ = QByteArray(value, length);
}

ExistingFile::~ExistingFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<QByteArray> ExistingFile::bytes(qint64 most) const
{
    if (fd_ < 0 || size_ > most)
        return std::nullopt;
    // One byte more than its size is asked for, so that a file grown since is not taken whole; a
    // read of a file ends short only at its end (and a short read anywhere else only makes the
    // bytes fail to pass).
    QByteArray bytes(size_ + 1, Qt::Uninitialized);
    ssize_t got = 0;
    do
        got = ::pread(fd_, bytes.data(), std::size_t(bytes.size()), 0);
    while (got < 0 && errno == EINTR);
    if (got != size_)
        return std::nullopt;
    bytes.truncate(size_);
    return bytes;
}

bool ExistingFile::keep() const
{
    // As writeFileAtomically: a file made read-only stays as it is and is not taken for written.
    if (fd_ < 0 || ::access(bytesOfPath_.constData(), W_OK) != 0)
        return false;
    removeLeftTemporaryFilesBeside(path_);
    return ::futimens(fd_, nullptr) == 0;
}

#else

// No attributes are kept here: every output is judged by its bytes alone.

bool setFileAttribute(int, const FileAttribute&)
{
    return false;
}

bool putFileAttribute(const QByteArray&, const FileAttribute&)
{
    return false;
}

ExistingFile::ExistingFile(const QString&, const QByteArray&) { }

ExistingFile::~ExistingFile() = default;

std::optional<QByteArray> ExistingFile::bytes(qint64) const
{
    return std::nullopt;
}

bool ExistingFile::keep() const
{
    return false;
}

#endif

} // namespace thumbrix::host
