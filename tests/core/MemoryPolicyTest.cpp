#include "host/MemoryPolicy.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

namespace {

// The sanitizer's allocator takes no advice from mallopt.
#if defined(Q_OS_LINUX) && defined(__GLIBC__) && !defined(THUMBRIX_SANITIZED)
// Writes every page, in a way the compiler may not leave out before the free.
void touch(void* block, std::size_t size)
{
    for (std::size_t at = 0; at < size; at += 4096)
        static_cast<volatile char*>(block)[at] = 1;
}

long pageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Every conversion runs on a worker thread. The second picture it converts finds the pages of
// the first in place, instead of faulting in fresh ones. Checked in a child process, since the
// policy holds for the whole process.
TEST(MemoryPolicy, AWorkerThreadReusesTheLastPicturesPages)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            thumbrix::host::keepLargeBlocksForReuse();
            long faults = 0;
            std::thread([&faults] {
                // A decoded picture and its grid: 12 megapixels of 32 bits each.
                constexpr std::size_t kPicture = std::size_t(48) << 20;
                for (int file = 0; file < 2; ++file) {
                    const long before = pageFaults();
                    void* picture = std::malloc(kPicture);
                    void* grid = std::calloc(kPicture, 1);
                    if (!picture || !grid)
                        std::_Exit(2);
                    touch(picture, kPicture);
                    touch(grid, kPicture);
                    std::free(grid);
                    std::free(picture);
                    faults = pageFaults() - before;
                }
            }).join();
            std::fprintf(stderr, "page faults for the second picture: %ld\n", faults);
            // 24576 pages are touched; a few hundred faults are the allocator's own.
            std::_Exit(faults < 1000 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "page faults");
}
#else
TEST(MemoryPolicy, AWorkerThreadReusesTheLastPicturesPages)
{
    GTEST_SKIP() << "needs glibc's allocator";
}
#endif

} // namespace
