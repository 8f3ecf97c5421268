#include "MemoryPolicy.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace thumbrix::host {

void keepLargeBlocksForReuse()
{
#if defined(__GLIBC__)
    constexpr int kOneGiB = 1 << 30;
    mallopt(M_MMAP_THRESHOLD, kOneGiB);
    mallopt(M_TRIM_THRESHOLD, kOneGiB);
    // The heap grows in steps of 64 MiB, not 128 KiB: each step takes the address space's lock,
    // which every worker's page faults wait behind while the batch's buffers are first touched.
    // Pages not touched take no memory.
    mallopt(M_TOP_PAD, 64 << 20);
    // Every conversion runs on a worker thread. A thread's own arena grows in heaps of at most
    // 64 MiB, maps a new one for a large picture and unmaps it when the picture is freed, which
    // the thresholds above do not prevent; the one main arena keeps the blocks. Its lock is
    // taken a few thousand times a picture, against tens of milliseconds of decoding.
    mallopt(M_ARENA_MAX, 1);
#endif
}

void releaseKeptMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace thumbrix::host
