/*
 * Tests host::writeFileAtomically on real files in temporary folders: what stands at the name
 * afterwards, what else is left in the folder, and what becomes of the file that was replaced.
 * Most tests set up a folder, write once and compare the full listing from namesIn, so a stray
 * temporary file fails them. The tests after the first need Linux, since they look at inodes,
 * locks, processes and files without a name. Replaced files are held for the whole process until
 * host::releaseReplacedFiles, so that state carries over from one test to the next.
 */
#include "host/AtomicFile.h"

#include "Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#ifdef Q_OS_LINUX
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace thumbrix;

namespace {

// Hidden brings in names that start with a dot, as temporary files do, and System brings in
// dangling links, pipes and sockets. QDir sorts ignoring case, which agrees with the sorted lists
// below because their names are in lower case.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(AtomicFile, ReplacesWhatIsAtTheNameAndLeavesNothingElse)
{
    const QByteArray bytes("new bytes");
    // Temporary names of the form used further down add at least 15 characters: a dot,
    // ".thumbrix-" and ".tmp". 244 + 15 = 259 would pass the limit, so the full name cannot simply
    // be extended that way.
    const QString longName = QString(240, u'n') + QStringLiteral(".bmp"); // 244 of the 255 a name may have
    const struct {
        const char* name;
        QString path; // written, within the folder
        QStringList names; // all that the folder holds then
    } cases[] = {
        { "a new file", "a.bmp", { "a.bmp" } },
        { "over a file", "old.bmp", { "old.bmp" } },
        { "over a link to a file", "link.bmp", { "link.bmp" } },
        { "over a dangling link", "dangling.bmp", { "dangling.bmp" } },
        { "a name near the longest", longName, { longName } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(fixtures::writeFile(dir.filePath("old.bmp"), "old"));
        // Owner read and write with group read differs from the usual modes of a new file, so the
        // check at the end can tell kept permissions from default ones.
        ASSERT_TRUE(QFile::setPermissions(
            dir.filePath("old.bmp"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        ASSERT_TRUE(fixtures::writeFile(dir.filePath("target.bmp"), "old"));
        // The link targets are relative and so resolve within the temporary folder. missing.bmp is
        // not created, which leaves the second link dangling.
        ASSERT_TRUE(QFile::link("target.bmp", dir.filePath("link.bmp")));
        ASSERT_TRUE(QFile::link("missing.bmp", dir.filePath("dangling.bmp")));
        // Starts from the names the case writes and adds the four fixtures not already there:
        // "a.bmp" gives five names, "old.bmp" four.
        QStringList expected = c.names;
        for (const char* fixture : { "old.bmp", "target.bmp", "link.bmp", "dangling.bmp" })
            if (!expected.contains(QString::fromLatin1(fixture)))
                expected << QString::fromLatin1(fixture);
        expected.sort();

        // The result holds a message on failure and is empty on success. It is dereferenced only
        // when the assertion fails, which is when there is one.
        const auto error = host::writeFileAtomically(dir.filePath(c.path), bytes);
        ASSERT_FALSE(error) << error->toStdString();
        EXPECT_EQ(fixtures::readFile(dir.filePath(c.path)), bytes);
        // A link itself reports execute bits for everyone, so a writer that copied the mode of the
        // link would make the picture executable.
        EXPECT_FALSE(QFile::permissions(dir.filePath(c.path)) & QFile::ExeOwner); // never a link's bits
        EXPECT_EQ(namesIn(dir.path()), expected); // no temporary file left beside it
        // A link written over is replaced; what it pointed to stays as it was, or missing.
        EXPECT_EQ(QFileInfo(dir.filePath("link.bmp")).isSymLink(), c.path != "link.bmp");
        EXPECT_EQ(QFileInfo(dir.filePath("dangling.bmp")).isSymLink(), c.path != "dangling.bmp");
        EXPECT_EQ(fixtures::readFile(dir.filePath("target.bmp")), "old");
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.bmp")));
        // The replaced file keeps its permissions.
        EXPECT_EQ(QFile::permissions(dir.filePath("old.bmp")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser | QFile::WriteUser);
    }
}

#ifdef Q_OS_LINUX

// Nothing is written where the rename would put the file in place of something else.
TEST(AtomicFile, RefusesWhatIsNeitherAFileNorALink)
{
    // Each case makes one kind of entry at the path; kind is the file type that must still be
    // there after the refused write.
    const struct {
        const char* name;
        std::function<bool(const QByteArray& path)> make;
        mode_t kind;
    } cases[] = {
        { "a folder", [](const QByteArray& p) { return ::mkdir(p.constData(), 0755) == 0; }, S_IFDIR },
        { "a pipe", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0644) == 0; }, S_IFIFO },
        { "a socket",
            [](const QByteArray& p) {
                sockaddr_un address { };
                address.sun_family = AF_UNIX;
                // The structure starts zeroed and the copy brings no terminator, so one byte must
                // stay free: with a sun_path of 108 bytes, 107 fit and 108 are refused.
                if (std::size_t(p.size()) >= sizeof address.sun_path)
                    return false;
                std::memcpy(address.sun_path, p.constData(), std::size_t(p.size()));
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                const bool bound
                    = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                // Closing the descriptor does not remove the name that bind made, so the socket
                // stays in the folder for the test.
                if (fd >= 0)
                    ::close(fd);
                return bound;
            },
            S_IFSOCK },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir(QStringLiteral("/tmp/af")); // a socket's path has at most 107 bytes
        const QString path = dir.filePath(QStringLiteral("out.bmp"));
        ASSERT_TRUE(c.make(QFile::encodeName(path)));

        const auto error = host::writeFileAtomically(path, "new bytes");
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->isEmpty());
        struct stat st { };
        // lstat looks at the entry itself without following a link, so anything put in its place
        // would show a different type.
        ASSERT_EQ(::lstat(qPrintable(path), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
        EXPECT_EQ(namesIn(dir.path()), QStringList { "out.bmp" });
    }
}

// EXPECT is used because ASSERT needs a function that returns nothing. On failure the caller gets
// a zeroed structure and the test goes on, marked as failed.
struct stat statusOf(const QString& path)
{
    struct stat st { };
    EXPECT_EQ(::stat(qPrintable(path), &st), 0) << path.toStdString();
    return st;
}

TEST(AtomicFile, TheSameBytesAgainLeaveTheFileAndMakeItNew)
{
    // Each case changes one thing: "the pict0re" has the same 11 bytes in length but other
    // content, and the last two have 12 and 10 bytes and share a beginning with the old file.
    // Comparing lengths alone, or only the common part, would fail one of them.
    const struct {
        const char* name;
        QByteArray bytes;
        bool leftAlone;
    } cases[] = {
        { "the same bytes", "the picture", true },
        { "other bytes of the same length", "the pict0re", false },
        { "the same bytes and more", "the picture!", false },
        { "fewer bytes", "the pictur", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("a.bmp");
        ASSERT_TRUE(fixtures::writeFile(path, "the picture"));
        // One billion seconds after the epoch is far enough back for the comparison in whole
        // seconds below to hold without waiting.
        const timespec long_ago[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, qPrintable(path), long_ago, 0), 0);
        const struct stat old = statusOf(path);

        const auto error = host::writeFileAtomically(path, c.bytes);
        ASSERT_FALSE(error) << error->toStdString();
        const struct stat now = statusOf(path);
        EXPECT_EQ(fixtures::readFile(path), c.bytes);
        // An equal inode means the file stayed in place; a different one means that another file
        // was put at the name.
        EXPECT_EQ(now.st_ino == old.st_ino, c.leftAlone);
        // Newer than any source of the run, so that an update run passes it over.
        EXPECT_GT(now.st_mtim.tv_sec, old.st_mtim.tv_sec);
        EXPECT_EQ(namesIn(dir.path()), QStringList { "a.bmp" });
    }
}

// Whether the process has a file open in the folder.
bool writesInto(pid_t pid, const QString& folder)
{
    // Each entry in this folder is a link to what the descriptor has open. The slash in the
    // comparison keeps out a neighbouring folder whose name merely begins the same way. Once the
    // process is gone there are no entries and the answer is false.
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(folder + u'/'))
            return true;
    return false;
}

TEST(AtomicFile, AWriterKilledMidWriteLeavesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.bmp");
    // 64 MiB makes each write long enough for the parent to catch it under way.
    const QByteArray bytes(64 << 20, 'x');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The loop has no end, so the child cannot fall through into the rest of the tests. The
        // random last byte makes the content differ from the previous round in nearly every case;
        // equal bytes would leave the file alone and write nothing.
        for (;;)
            host::writeFileAtomically(path, bytes + char(QRandomGenerator::global()->generate()));
    }
    bool caught = false;
    for (int tries = 0; tries < 200000 && !caught; ++tries) {
        caught = writesInto(child, dir.path());
        if (!caught)
            QThread::yieldCurrentThread();
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Checked only after the child is killed and waited for: a failed assertion returns from the
    // test at once and would otherwise leave the child looping. The wait also ensures that its
    // files are closed before the folder is listed.
    ASSERT_TRUE(caught) << "the writer was never seen writing";
    const QStringList left = namesIn(dir.path());
    EXPECT_TRUE(left.isEmpty() || left == QStringList { "big.bmp" }) << left.join(u' ').toStdString();
    if (!left.isEmpty()) {
        // The bytes plus the random one: 67,108,864 + 1. A shorter file would be a partly written
        // one under the final name.
        EXPECT_EQ(QFileInfo(path).size(), bytes.size() + 1); // a whole file of an earlier round
    }
}

TEST(AtomicFile, TemporaryFilesLeftByAKilledRunGoWhenNoOneHoldsThem)
{
    QTemporaryDir dir;
    // Matches the pattern of a temporary file and is locked by no one, so the next write in the
    // folder must remove it.
    const QString left = QStringLiteral(".a.bmp.thumbrix-1x2y.tmp");
    const QString held = QStringLiteral(".b.bmp.thumbrix-3z.tmp"); // a running writer's
    // Near misses that must stay: no pattern at all, no "thumbrix-", nothing between the dash and
    // ".tmp", and no dot in front.
    const QStringList others { "notes.tmp", ".c.bmp.1x2y.tmp", ".d.bmp.thumbrix-.tmp",
        "e.bmp.thumbrix-7.tmp" };
    for (const QString& name : QStringList { left, held } + others)
        ASSERT_TRUE(fixtures::writeFile(dir.filePath(name), "part"));
    // The lock goes with the open file, so a second one in this process is as good as another
    // process's.
    const int holder = ::open(qPrintable(dir.filePath(held)), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    // The name written has nothing to do with the leftovers, so the clearing must cover the folder
    // and not just leftovers of the same target. The lock is held until the listing has been
    // compared.
    ASSERT_FALSE(host::writeFileAtomically(dir.filePath("new.bmp"), "new"));
    QStringList expected = QStringList { held, "new.bmp" } + others;
    expected.sort();
    EXPECT_EQ(namesIn(dir.path()), expected);
    ::close(holder);
}

TEST(AtomicFile, ReplacedFilesStayWholeUntilReleasedAndThenGo)
{
    QTemporaryDir dir;
    host::releaseReplacedFiles(); // from earlier tests
    for (const char* name : { "a.bmp", "b.bmp" })
        ASSERT_TRUE(fixtures::writeFile(dir.filePath(name), "the old picture"));
    // c.bmp replaces nothing, which is why two files are held below and not three.
    for (const char* name : { "a.bmp", "b.bmp", "c.bmp" }) // the last one is new
        ASSERT_FALSE(host::writeFileAtomically(dir.filePath(name), "the new one"));
    EXPECT_EQ(fixtures::readFile(dir.filePath("a.bmp")), "the new one");

    // Held by no name, whole: a reader that had the old file open still reads all of it.
    const QStringList held = fixtures::heldWithoutAName(dir.path());
    ASSERT_EQ(held.size(), 2);
    // Both old files had the same content, so the order in which they are listed does not matter.
    for (const QString& old : held)
        EXPECT_EQ(fixtures::readFile(old), "the old picture");

    // Releasing must drop the old files alone; the three new ones keep their names.
    host::releaseReplacedFiles();
    EXPECT_EQ(fixtures::heldWithoutAName(dir.path()), QStringList());
    EXPECT_EQ(namesIn(dir.path()), (QStringList { "a.bmp", "b.bmp", "c.bmp" }));
}

#endif

} // namespace
