// The steps of putting many small files in place, timed one way against another: a temporary
// file renamed into place or an unnamed one (O_TMPFILE) linked, into an empty folder or over
// files of the same names, with the replaced files' blocks freed on the way or afterwards.
//   replace_bench FOLDER WAY [FILES] [THREADS]
// WAY: named-new, unnamed-new, named-replace, unnamed-replace, named-replace-later,
// unnamed-replace-later, named-replace-held, unnamed-replace-held. "-later" keeps a second link to
// each replaced file, so that the rename does not free its blocks, and removes those links once
// all files are written; "-held" keeps each replaced file open instead, and closes them all once
// all files are written. Both time the removal apart.
// The folder is emptied, then (for the replacing ways) filled with the old files, untimed.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void fail(const char* what)
{
    std::perror(what);
    std::exit(1);
}

void writeWhole(int fd, const std::string& bytes)
{
    if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::fdatasync(fd) != 0)
        fail("write");
}

void empty(const std::string& folder)
{
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        fail("opendir");
    while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.')
            ::unlink((folder + '/' + e->d_name).c_str());
    ::closedir(d);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return std::fputs("replace_bench FOLDER WAY [FILES] [THREADS]\n", stderr), 2;
    const std::string folder = argv[1], way = argv[2];
    const int files = argc > 3 ? std::atoi(argv[3]) : 5000;
    const int threads = argc > 4 ? std::atoi(argv[4]) : int(std::thread::hardware_concurrency());
    const bool unnamed = way.rfind("unnamed", 0) == 0;
    const bool replacing = way.find("replace") != std::string::npos;
    const auto endsWith = [&](const char* end) {
        const std::size_t n = std::strlen(end);
        return way.size() > n && way.compare(way.size() - n, n, end) == 0;
    };
    const bool later = endsWith("-later");
    const bool heldApart = endsWith("-held-apart");
    const bool held = endsWith("-held") || heldApart;
    std::vector<int> heldFiles(std::size_t(files), -1);
    const std::string bytes(12342, 'n'), old(12342, 'o');
    const auto target = [&](int i) { return folder + "/f" + std::to_string(i) + ".bmp"; };

    empty(folder);
    if (replacing)
        for (int i = 0; i < files; ++i) {
            const int fd = ::open(target(i).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            writeWhole(fd, old);
            ::close(fd);
        }
    ::sync();

    std::atomic<int> next { 0 };
    const auto start = std::chrono::steady_clock::now();
    const auto work = [&] {
        for (int i; (i = next++) < files;) {
            const std::string path = target(i), temporary = folder + "/.f" + std::to_string(i) + ".tmp";
            if (later && ::link(path.c_str(), (folder + "/.old" + std::to_string(i)).c_str()) != 0)
                fail("link old");
            if (held && (heldFiles[std::size_t(i)] = ::open(path.c_str(), O_RDONLY)) < 0)
                fail("hold old");
            if (unnamed) {
                const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0644);
                if (fd < 0)
                    fail("O_TMPFILE");
                writeWhole(fd, bytes);
                const std::string self = "/proc/self/fd/" + std::to_string(fd);
                const std::string& name = replacing ? temporary : path;
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
                    fail("linkat");
                if (replacing && ::rename(temporary.c_str(), path.c_str()) != 0)
                    fail("rename");
                ::close(fd);
            } else {
                const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (fd < 0)
                    fail("open");
                writeWhole(fd, bytes);
                ::close(fd);
                if (::rename(temporary.c_str(), path.c_str()) != 0)
                    fail("rename");
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(work);
    for (std::thread& t : pool)
        t.join();
    const double written = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (later)
        for (int i = 0; i < files; ++i)
            ::unlink((folder + "/.old" + std::to_string(i)).c_str());
    if (heldApart) {
        std::atomic<std::size_t> nextHeld { 0 };
        std::vector<std::thread> closers;
        for (int t = 0; t < threads; ++t)
            closers.emplace_back([&] {
                for (std::size_t i; (i = nextHeld++) < heldFiles.size();)
                    ::close(heldFiles[i]);
            });
        for (std::thread& t : closers)
            t.join();
    } else {
        for (const int fd : heldFiles)
            if (fd >= 0)
                ::close(fd);
    }
    const double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s %d files %d threads: %.3f s written, %.3f s with the old files freed\n", way.c_str(),
        files, threads, written, all);
}
