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
#endif
}

void releaseKeptMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace thumbrix::host
