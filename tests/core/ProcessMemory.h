#pragma once

// How much memory this process has, for tests of what it keeps or runs out of. Linux only.

#include "Fixtures.h"

#include <cstdint>

namespace fixtures {

/// A size in /proc/self/status ("VmSize", "VmRSS"...), in bytes.
inline std::int64_t processMemory(const char* field)
{
    const QByteArray status = readFile(QStringLiteral("/proc/self/status"));
    const QByteArray key = QByteArray(field) + ':';
    const qsizetype at = status.indexOf(key) + key.size();
    const qsizetype end = status.indexOf('\n', at);
    return status.mid(at, end - at).trimmed().split(' ').first().toLongLong() * 1024;
}

} // namespace fixtures
