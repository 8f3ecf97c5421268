#pragma once

#include <QString>

#include <cstdint>

namespace thumbrix::host {

/// The memory this process can still take, in bytes: the smallest of what the system can hand
/// out now (MemAvailable), of what each memory cgroup it belongs to leaves below its limit
/// (version 2 or 1, the group and those above it; page cache that the kernel may reclaim
/// counts as free), and of the room left under its cap on address space. `root` is the folder
/// that holds proc/ and sys/: another one stands in for the system's in tests.
std::int64_t availableMemory(const QString& root = QStringLiteral("/"));

} // namespace thumbrix::host
