#include "FileIdentity.h"

#include "FileName.h"

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <time.h>
#endif

namespace thumbrix::host {

#ifdef Q_OS_LINUX

std::optional<FileIdentity> fileIdentity(const QString& path)
{
    struct stat status { };
    if (::stat(fileNameToBytes(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdentity { std::int64_t(status.st_dev), std::int64_t(status.st_ino),
        std::int64_t(status.st_size), std::int64_t(status.st_mtim.tv_sec),
        std::int64_t(status.st_mtim.tv_nsec), std::int64_t(status.st_ctim.tv_sec),
        std::int64_t(status.st_ctim.tv_nsec) };
}

std::optional<FileIdentity> settledFileIdentity(const QString& path)
{
    // File times are taken from the coarse clock (or finer, never coarser). Read before the
    // file is looked at: a change time before this tick cannot be given again to a later change.
    struct timespec now { };
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
        return std::nullopt;
    const auto identity = fileIdentity(path);
    if (!identity || identity->changedSeconds > now.tv_sec
        || (identity->changedSeconds == now.tv_sec && identity->changedNanoseconds >= now.tv_nsec))
        return std::nullopt;
    return identity;
}

#else

std::optional<FileIdentity> fileIdentity(const QString&)
{
    return std::nullopt;
}

std::optional<FileIdentity> settledFileIdentity(const QString&)
{
    return std::nullopt;
}

#endif

} // namespace thumbrix::host
