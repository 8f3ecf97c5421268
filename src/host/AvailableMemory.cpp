#include "AvailableMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <optional>

#if defined(__unix__)
#include <unistd.h>
#endif

namespace thumbrix::host {

namespace {

constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();
// Version 1 writes "no limit" as the largest multiple of the page size; anything near it is none.
constexpr std::int64_t kLimitless = std::int64_t(1) << 62;

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll(); // the kernel's files are a page or two
}

std::optional<std::int64_t> number(const QByteArray& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok && value >= 0 ? std::optional<std::int64_t>(value) : std::nullopt;
}

// The number after `key` on the line that starts with it ("MemAvailable:  123 kB"), or none.
std::optional<std::int64_t> field(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(key))
            continue;
        const QList<QByteArray> words = line.mid(key.size()).simplified().split(' ');
        if (!words.isEmpty())
            return number(words.front());
    }
    return std::nullopt;
}

struct CgroupFiles {
    const char* limit;
    const char* usage;
    const char* reclaimable; // the key in memory.stat
};

// What the group in `folder` and every group above it, up to the hierarchy's root `top`, leave
// below their limits. A group named by the process's own cgroup file may not be visible where
// the hierarchy is mounted (a container sees its own group as the root): the root stands in.
std::int64_t cgroupRoom(const QString& top, const QString& group, const CgroupFiles& files)
{
    QString folder = QDir::cleanPath(top + u'/' + group);
    if (!QFileInfo(folder).isDir() || !folder.startsWith(top))
        folder = top;
    std::int64_t room = kNoLimit;
    for (;;) {
        const auto limit = number(readSmallFile(folder + u'/' + QLatin1String(files.limit)));
        const auto usage = number(readSmallFile(folder + u'/' + QLatin1String(files.usage)));
        if (limit && usage && *limit < kLimitless) {
            const std::int64_t reclaimable
                = field(readSmallFile(folder + QStringLiteral("/memory.stat")), files.reclaimable)
                      .value_or(0);
            const std::int64_t used = std::max<std::int64_t>(*usage - reclaimable, 0);
            room = std::min(room, std::max<std::int64_t>(*limit - used, 0));
        }
        if (folder.size() <= top.size())
            return room;
        folder = QFileInfo(folder).path();
    }
}

// The room that the memory cgroups of this process leave, by its proc/self/cgroup.
std::int64_t cgroupsRoom(const QString& root)
{
    std::int64_t room = kNoLimit;
    const QByteArray lines = readSmallFile(root + QStringLiteral("proc/self/cgroup"));
    for (const QByteArray& line : lines.split('\n')) {
        // "hierarchy:controllers:path"; the unified hierarchy of version 2 is "0::path".
        const qsizetype first = line.indexOf(':');
        const qsizetype second = line.indexOf(':', first + 1);
        if (first < 0 || second < 0)
            continue;
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        const QString group = QString::fromUtf8(line.mid(second + 1));
        if (line.left(first) == "0" && controllers.isEmpty())
            room = std::min(room,
                cgroupRoom(root + QStringLiteral("sys/fs/cgroup"), group,
                    { "memory.max", "memory.current", "inactive_file" }));
        else if (controllers.split(',').contains("memory"))
            room = std::min(room,
                cgroupRoom(root + QStringLiteral("sys/fs/cgroup/memory"), group,
                    { "memory.limit_in_bytes", "memory.usage_in_bytes", "total_inactive_file" }));
    }
    return room;
}

// The room below the cap on address space (ulimit -v), by proc/self/limits and the size now.
std::int64_t addressSpaceRoom(const QString& root)
{
    const auto cap = field(readSmallFile(root + QStringLiteral("proc/self/limits")), "Max address space");
    const auto size = field(readSmallFile(root + QStringLiteral("proc/self/status")), "VmSize:");
    if (!cap || !size)
        return kNoLimit; // "unlimited", or not to be read
    return std::max<std::int64_t>(*cap - *size * 1024, 0);
}

} // namespace

std::int64_t availableMemory(const QString& rootFolder)
{
    const QString root = rootFolder.endsWith(u'/') ? rootFolder : rootFolder + u'/';
    std::int64_t system = 0;
    if (const auto kib = field(readSmallFile(root + QStringLiteral("proc/meminfo")), "MemAvailable:")) {
        system = *kib * 1024;
    } else {
#if defined(_SC_AVPHYS_PAGES)
        system = std::int64_t(sysconf(_SC_AVPHYS_PAGES)) * std::int64_t(sysconf(_SC_PAGESIZE));
#else
        system = std::int64_t(1) << 32;
#endif
    }
    return std::min({ system, cgroupsRoom(root), addressSpaceRoom(root) });
}

} // namespace thumbrix::host
