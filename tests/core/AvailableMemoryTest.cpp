// The memory budget's ceiling, read from stand-ins for /proc and /sys.

#include "host/AvailableMemory.h"

#include "Fixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace thumbrix;

namespace {

// Sixty-four bits wide because the sums need it: 4096 * kMiB is 4294967296, past what 32 bits
// hold.
constexpr std::int64_t kMiB = 1024 * 1024;

// /proc/meminfo with 4 GiB available.
const char* const kMeminfo = "MemTotal:       16000000 kB\nMemFree:         1000000 kB\n"
                             "MemAvailable:    4194304 kB\nBuffers:          100000 kB\n";

// Each case lays out a small tree of system files and expects the least room that any source in it
// leaves. Room in a group is its limit less its use, with inactive file cache not counted as use:
// 1024 MiB less (600 - 100) gives 524. Groups above count too: /a/b has no limit, but /a leaves
// 800 - 700 = 100 MiB. More use than limit gives 0, not a negative number.
TEST(AvailableMemory, TheSmallestOfTheSystemsTheCgroupsAndTheAddressSpacesRoom)
{
    // Version 1 needs the total_ line of memory.stat: 2048 - (1536 - 512) = 1024 MiB, where the
    // plain inactive_file of 1 byte would give about 512. Its "no limit" is a huge number rather
    // than a word, and drops out because the system's 4096 MiB is smaller. The group comes from
    // the line naming the memory controller, not from the first line. For the address space, the
    // current VmSize counts and not the peak: 1024 - 300 = 724 MiB.
    const struct {
        const char* name;
        // Paths are relative to the root. A file not listed does not exist in that case, which is
        // itself tested: the container's group path is absent below sys/fs/cgroup, so the limit at
        // the top applies.
        std::map<QString, QByteArray> files; // below the root, besides proc/meminfo
        // In bytes, and compared exactly.
        std::int64_t expected;
    } cases[] = {
        { "no cgroup file: the system's", {}, 4096 * kMiB },
        { "version 2, no limit anywhere",
            { { "proc/self/cgroup", "0::/user.slice/session\n" },
                { "sys/fs/cgroup/user.slice/session/memory.max", "max\n" },
                { "sys/fs/cgroup/user.slice/session/memory.current", "1000\n" } },
            4096 * kMiB },
        // The file cache that the kernel may take back counts as free.
        { "version 2, the group's limit less what it uses",
            { { "proc/self/cgroup", "0::/app\n" }, { "sys/fs/cgroup/app/memory.max", "1073741824\n" },
                { "sys/fs/cgroup/app/memory.current", "629145600\n" },
                { "sys/fs/cgroup/app/memory.stat",
                    "anon 400000000\ninactive_file 104857600\nactive_file 1\n" } },
            1024 * kMiB - 500 * kMiB },
        { "version 2, a group above with less room",
            { { "proc/self/cgroup", "0::/a/b\n" }, { "sys/fs/cgroup/a/b/memory.max", "max\n" },
                { "sys/fs/cgroup/a/b/memory.current", "5\n" },
                { "sys/fs/cgroup/a/memory.max", "838860800\n" },
                { "sys/fs/cgroup/a/memory.current", "734003200\n" } },
            100 * kMiB },
        // A container sees its own group at the hierarchy's root.
        { "version 2, in a container",
            { { "proc/self/cgroup", "0::/system.slice/docker-1234.scope\n" },
                { "sys/fs/cgroup/memory.max", "536870912\n" }, { "sys/fs/cgroup/memory.current", "0\n" } },
            512 * kMiB },
        { "version 2, a limit above what the system has",
            { { "proc/self/cgroup", "0::/\n" }, { "sys/fs/cgroup/memory.max", "34359738368\n" },
                { "sys/fs/cgroup/memory.current", "0\n" } },
            4096 * kMiB },
        { "version 2, more in use than the limit",
            { { "proc/self/cgroup", "0::/\n" }, { "sys/fs/cgroup/memory.max", "1000\n" },
                { "sys/fs/cgroup/memory.current", "2000\n" } },
            0 },
        { "version 1, the memory controller's group",
            { { "proc/self/cgroup", "5:cpu,cpuacct:/x\n4:memory:/jobs/7\n0::/\n" },
                { "sys/fs/cgroup/memory/jobs/7/memory.limit_in_bytes", "2147483648\n" },
                { "sys/fs/cgroup/memory/jobs/7/memory.usage_in_bytes", "1610612736\n" },
                { "sys/fs/cgroup/memory/jobs/7/memory.stat",
                    "inactive_file 1\ntotal_inactive_file 536870912\n" },
                { "sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n" },
                { "sys/fs/cgroup/memory/memory.usage_in_bytes", "99999999999\n" } },
            1024 * kMiB },
        { "version 1, no limit",
            { { "proc/self/cgroup", "4:memory:/\n" },
                { "sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n" },
                { "sys/fs/cgroup/memory/memory.usage_in_bytes", "12107812864\n" } },
            4096 * kMiB },
        { "a cap on the address space (ulimit -v)",
            { { "proc/self/limits",
                  "Limit                     Soft Limit           Hard Limit           Units\n"
                  "Max stack size            8388608              unlimited            bytes\n"
                  "Max address space         1073741824           unlimited            bytes\n" },
                { "proc/self/status", "Name:\tthumbrix\nVmPeak:\t  400000 kB\nVmSize:\t  307200 kB\n" } },
            1024 * kMiB - 300 * kMiB },
        { "no cap on the address space",
            { { "proc/self/limits",
                  "Max address space         unlimited            unlimited            bytes\n" },
                { "proc/self/status", "VmSize:\t  307200 kB\n" } },
            4096 * kMiB },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new root for each case, so that no limit file of one case lowers the result of the
        // next.
        QTemporaryDir root;
        ASSERT_TRUE(QDir(root.path()).mkpath("proc/self"));
        // Present in every case, so 4096 MiB is the ceiling wherever nothing else is tighter.
        ASSERT_TRUE(fixtures::writeFile(root.filePath("proc/meminfo"), kMeminfo));
        for (const auto& [path, bytes] : c.files) {
            // Group folders nest as deep as the case's path, such as a/b, and writing a file does
            // not create them. Folders that exist already are no error.
            ASSERT_TRUE(QDir(root.path()).mkpath(QFileInfo(root.filePath(path)).path()));
            ASSERT_TRUE(fixtures::writeFile(root.filePath(path), bytes));
        }
        // The temporary root stands in for "/", which keeps the limits of the machine running the
        // test out of the result.
        EXPECT_EQ(host::availableMemory(root.path()), c.expected);
    }
}

} // namespace
