// A batch run again: an output whose stamp shows that it holds what the run would write is kept
// without its source being read; any change of what made it makes it again. Whether a source was
// read is told by its access time, on a tmpfs that updates it at every read (strictatime): a
// read leaves the rest of the file's identity as it is.

#include "Fixtures.h"
#include "JpegEncoder.h"
#include "Mounts.h"
#include "TestSettings.h"

#include "convert/Batch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#endif

using namespace thumbrix;

namespace {

#ifdef Q_OS_LINUX

struct ProcessRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the converter as a process of its own, so nothing held in memory passes from one run to the
// next and a kept output can only be known from what is on disk. The folder must hold empty.ini,
// as the name is resolved there. An empty environment means that the test's own is inherited.
ProcessRun convert(
    const QStringList& arguments, const QString& folder, const QProcessEnvironment& environment = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(
        QStringLiteral(THUMBRIX_CONVERT), QStringList { "--ini", "empty.ini", "--jobs", "2" } + arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

// Looking up a file's status leaves its access time alone, so the tests can ask for it freely. A
// failure is recorded and gives zeroed fields, and the test goes on.
struct stat statusOf(const QString& path)
{
    struct stat st { };
    EXPECT_EQ(::stat(qPrintable(path), &st), 0) << path.toStdString();
    return st;
}

// Both parts count, since two reads within one second differ only in their nanoseconds.
bool operator==(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Waits until the system's coarse clock, which file times come from, is past the file's times:
// a change made now then gives them other values, and a stamp may be taken of the file.
void waitPastTimesOf(const QStringList& paths)
{
    for (const QString& path : paths) {
        const struct stat st = statusOf(path);
        // The file's times are taken once, the clock anew at each call.
        const auto past = [&] {
            timespec now {};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            // A time equal to the clock's is not yet past: a change made within the same tick
            // would be given the same value and could not be told apart. The access and status
            // change times are held to this as well as the modification time.
            for (const timespec& t : { st.st_atim, st.st_ctim, st.st_mtim })
                if (t.tv_sec > now.tv_sec || (t.tv_sec == now.tv_sec && t.tv_nsec >= now.tv_nsec))
                    return false;
            return true;
        };
        // A tick is a few milliseconds; a file time in the future (a skewed clock) fails the test.
        for (int waited = 0; !past() && waited < 5000; ++waited)
            QThread::msleep(1);
        EXPECT_TRUE(past()) << path.toStdString();
    }
}

// Tries it out by setting an attribute on a scratch file, since support depends on the file system
// and the kernel. The file is removed again, so the folder is left as it was.
bool keepsUserAttributes(const QString& folder)
{
    const QString probe = folder + "/probe";
    fixtures::writeFile(probe, "x");
    const bool kept = ::setxattr(qPrintable(probe), "user.probe", "1", 1, 0) == 0;
    QFile::remove(probe);
    return kept;
}

// A tmpfs that updates access times at every read and keeps user attributes; why not, if none.
struct ReadsShow {
    // Without strictatime, Linux by default updates an access time only now and then, and a second
    // read of a source could go unseen.
    mounts::SmallDisk disk { "tmpfs", MS_STRICTATIME, "size=32m" };
    // Empty when the place can be used. The mount is checked first, as the attribute probe has to
    // write into it.
    QString whyNot() const
    {
        if (!disk.mounted())
            return QStringLiteral("no tmpfs can be mounted here");
        return keepsUserAttributes(disk.path())
            ? QString()
            : QStringLiteral("this kernel's tmpfs keeps no user attributes");
    }
};

// A macro because FAIL and GTEST_SKIP return from the function they stand in, which has to be the
// test itself. Root is expected to be able to mount, so a failed mount fails the test there and
// skips it for other users; missing attributes skip it for both.
#define SKIP_OR_FAIL_UNLESS_MOUNTED(place)                                                                   \
    if (const QString why = (place).whyNot(); !why.isEmpty()) {                                              \
        if (::geteuid() == 0 && !(place).disk.mounted())                                                     \
            FAIL() << why.toStdString();                                                                     \
        GTEST_SKIP() << why.toStdString();                                                                   \
    }

// Three sources of three readers, to 24 × 24 beside them.
QStringList makeSources(const QString& folder)
{
    // The settings file that convert names, empty so that a run is governed by its arguments and
    // the built-in defaults.
    EXPECT_TRUE(fixtures::writeFile(folder + "/empty.ini", ""));
    EXPECT_TRUE(fixtures::writeSolid(folder + "/a.jpg", 40, 30, qRgb(0, 90, 255), "JPEG"));
    EXPECT_TRUE(fixtures::writeSolid(folder + "/b.bmp", 30, 40, qRgb(200, 10, 10), "BMP"));
    EXPECT_TRUE(fixtures::writeSolid(folder + "/c.png", 50, 20, qRgb(10, 200, 10), "PNG"));
    // The order matters to callers: entry 1 is the BMP, which some tests edit in place.
    const QStringList sources { folder + "/a.jpg", folder + "/b.bmp", folder + "/c.png" };
    // Sources as fresh as the clock's present tick might not be stamped, and the next run would
    // then read them again for that reason alone.
    waitPastTimesOf(sources);
    return sources;
}

// Turns /d/a.jpg into /d/tx_a.bmp. This holds for runs with the default prefix, format and folder.
QString outputOf(const QString& source)
{
    const QString folder = source.left(source.lastIndexOf('/'));
    const QString name = source.mid(folder.size() + 1);
    return folder + "/tx_" + name.left(name.lastIndexOf('.')) + ".bmp";
}

TEST(Rerun, AnUnchangedRunReadsNoSourceAndWritesNothing)
{
    ReadsShow place;
    SKIP_OR_FAIL_UNLESS_MOUNTED(place);
    for (const char* method : { "plain", "average" }) {
        SCOPED_TRACE(method);
        // A folder for each method, so neither finds the other's outputs.
        const QString folder = place.disk.path() + "/" + method;
        QDir().mkpath(folder);
        const QStringList sources = makeSources(folder);
        const QStringList arguments { "--size", "24x24", "--method", method, "a.jpg", "b.bmp", "c.png" };
        ProcessRun r = convert(arguments, folder);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        std::vector<struct stat> before;
        std::vector<QByteArray> bytes;
        for (const QString& source : sources) {
            // Taken after the first run, so the access time already includes that run's read and
            // moves again only if the second run reads the source too.
            before.push_back(statusOf(source));
            bytes.push_back(fixtures::readFile(outputOf(source)));
            const timespec longAgo[2] = { { 1577880000, 0 }, { 1577880000, 0 } }; // 2020
            // Setting the output's times back must not cost it its stamp. It also lets the checks
            // below see whether the second run gives a kept output a present time.
            ASSERT_EQ(::utimensat(AT_FDCWD, qPrintable(outputOf(source)), longAgo, 0), 0);
        }
        // From here on a read would leave an access time different from the one noted.
        waitPastTimesOf(sources);

        r = convert(arguments, folder);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Told as converted, as a run that writes them: the list names every output.
        EXPECT_EQ(
            r.out, outputOf(sources[0]) + "\n" + outputOf(sources[1]) + "\n" + outputOf(sources[2]) + "\n");
        for (std::size_t k = 0; k < before.size(); ++k) {
            SCOPED_TRACE(sources[int(k)].toStdString());
            const struct stat source = statusOf(sources[int(k)]);
            EXPECT_TRUE(source.st_atim == before[k].st_atim) << "the source was read";
            const struct stat output = statusOf(outputOf(sources[int(k)]));
            // An output still dated 2020 would be older than its source, and the update run below
            // would not pass it over.
            EXPECT_EQ(output.st_mtim.tv_sec >= source.st_mtim.tv_sec, true) << "its time is not the run's";
            EXPECT_EQ(fixtures::readFile(outputOf(sources[int(k)])), bytes[k]);
        }
        // Newer than their sources: an update run passes them over.
        r = convert(QStringList { "--update" } + arguments, folder);
        // Files passed over by an update are not listed, unlike the kept outputs above; they are
        // only counted, in the messages.
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.contains("3 files were up to date")) << r.err.toStdString();
    }
}

// What a run wrote, and whether it read the source.
struct Outcome {
    QByteArray bytes;
    bool read = false;
};

// Each case first shows that an unchanged second run leaves the source unread, then makes one
// change and expects a read. The new output must match a conversion from scratch, and the run
// after it must leave the source unread again.
TEST(Rerun, AnythingThatMadeAnOutputChangedMakesItAgain)
{
    ReadsShow place;
    SKIP_OR_FAIL_UNLESS_MOUNTED(place);
    // Inverts the bits of one byte, so the value is certain to differ while the file's size and
    // inode stay the same. Peeking does not move the position, so the write lands on the byte just
    // looked at.
    const auto editInPlace = [](const QString& path, qint64 at) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(at));
        const char flipped = char(~file.peek(1).at(0));
        ASSERT_EQ(file.write(&flipped, 1), 1);
    };
    // Access and modification times can be set, but the status change time cannot: the call itself
    // moves that to the present, which leaves a trace of the edit.
    const auto putBackTimes = [](const QString& path, const struct stat& was) {
        const timespec times[2] = { was.st_atim, was.st_mtim };
        ASSERT_EQ(::utimensat(AT_FDCWD, qPrintable(path), times, 0), 0);
    };
    const QString plugins = place.disk.path() + "/plugins";
    QDir().mkpath(plugins + "/imageformats");
    // Only text under a plugin's name, which Qt cannot load, so it has no effect on how pictures
    // are read. What counts is that it is there and that a case below changes it.
    ASSERT_TRUE(fixtures::writeFile(plugins + "/imageformats/libnone.so", "no plugin"));
    // The given environment replaces the inherited one, so the plugin folder is added to a copy of
    // the system's.
    QProcessEnvironment withPlugins = QProcessEnvironment::systemEnvironment();
    withPlugins.insert("QT_PLUGIN_PATH", plugins);

    const QStringList first { "--size", "24x24", "--method", "average", "--rate", "50" };
    const struct {
        const char* name;
        QStringList again; // the second run's arguments
        // Empty where the changed arguments alone make the difference.
        std::function<void(const QString& source, const QString& output)> change;
    } cases[] = {
        { "another size", { "--size", "20x24", "--method", "average", "--rate", "50" }, {} },
        { "the plain method", { "--size", "24x24", "--method", "plain", "--rate", "50" }, {} },
        { "another window", { "--size", "24x24", "--method", "average", "--rate", "60" }, {} },
        { "the aspect kept", { "--size", "24x24", "--method", "average", "--rate", "50", "--keep-aspect" },
            {} },
        { "the source edited, its times put back", first,
            [&](const QString& source, const QString&) {
                const struct stat was = statusOf(source);
                // Behind the 54 bytes of BMP headers and seven pixels of three bytes: byte 75, in
                // the eighth pixel of the first stored row.
                editInPlace(source, 54 + 3 * 7);
                putBackTimes(source, was);
            } },
        { "the source replaced by a file of its size and times", first,
            [&](const QString& source, const QString&) {
                const struct stat was = statusOf(source);
                // Written beside the source and renamed over it, so the name leads to another
                // inode while dimensions, file size and modification time are those of the old
                // file. Only the colour differs.
                ASSERT_TRUE(fixtures::writeSolid(source + ".new", 30, 40, qRgb(10, 10, 200), "BMP"));
                putBackTimes(source + ".new", was);
                ASSERT_EQ(::rename(qPrintable(source + ".new"), qPrintable(source)), 0);
            } },
        { "the output edited, its stamp kept", first,
            [&](const QString&, const QString& output) { editInPlace(output, 54 + 3 * 5); } },
        { "the output replaced by another output with its stamp", first,
            [&](const QString&, const QString& output) {
                // The output made from a.jpg in the same runs, which is why they convert both
                // files. Its stamp fits its own bytes but was made for another source, so a stamp
                // that merely matches its file is not enough.
                const QString other = output.left(output.lastIndexOf('/')) + "/tx_a.bmp";
                QProcess copy;
                copy.start("cp", { "--preserve=xattr", other, output });
                ASSERT_TRUE(copy.waitForFinished(10000));
                ASSERT_EQ(copy.exitCode(), 0);
            } },
        { "the output's stamp taken off", first,
            [&](const QString&, const QString& output) {
                ASSERT_EQ(::removexattr(qPrintable(output), "user.thumbrix.made"), 0);
            } },
        { "the output's stamp said to be of another format", first,
            [&](const QString&, const QString& output) {
                char stamp[64];
                // Gives the attribute's size, or a negative number if it is missing or longer than
                // the buffer, which the next line catches.
                const ssize_t size
                    = ::getxattr(qPrintable(output), "user.thumbrix.made", stamp, sizeof stamp);
                ASSERT_GT(size, 0);
                --stamp[0]; // the format an earlier release wrote, the digest unchanged
                ASSERT_EQ(
                    ::setxattr(qPrintable(output), "user.thumbrix.made", stamp, std::size_t(size), 0), 0);
            } },
        { "a picture plugin of Qt's changed", first,
            [&](const QString&, const QString&) {
                // Neither source nor output is touched here; the change is only in what Qt could
                // load its readers from.
                ASSERT_TRUE(fixtures::writeFile(plugins + "/imageformats/libnone.so", "no plugin either"));
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = place.disk.path() + "/" + QString::fromUtf8(c.name).replace(' ', '_');
        QDir().mkpath(folder);
        const QStringList sources = makeSources(folder);
        const QString source = sources[1], output = outputOf(source); // the BMP: edited in place
        // Converts both files but watches only the BMP. The wait comes before the access time is
        // noted, so a read by this run is sure to move it.
        const auto run = [&](const QStringList& arguments) {
            waitPastTimesOf({ source });
            const timespec before = statusOf(source).st_atim;
            const ProcessRun r = convert(arguments + QStringList { "a.jpg", "b.bmp" }, folder, withPlugins);
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            return Outcome { fixtures::readFile(output), !(statusOf(source).st_atim == before) };
        };
        // The two runs set the ground: the first has no output to keep, the second must keep it.
        // Without the second, a read after the change would prove nothing.
        ASSERT_TRUE(run(first).read);
        ASSERT_FALSE(run(first).read);
        if (c.change)
            c.change(source, output);

        const Outcome again = run(c.again);
        EXPECT_TRUE(again.read);
        // What a run into an empty folder writes from the source as it is now.
        const QString fresh = folder + "/fresh";
        // The source is copied after the change, so the fresh output shows what the present bytes
        // and arguments give. Copying may move the source's access time, but run notes a new one
        // before the last check.
        QDir().mkpath(fresh);
        ASSERT_TRUE(QFile::copy(source, fresh + "/b.bmp"));
        ASSERT_TRUE(fixtures::writeFile(fresh + "/empty.ini", ""));
        ASSERT_EQ(convert(c.again + QStringList { "b.bmp" }, fresh).exitCode, 0);
        EXPECT_EQ(again.bytes, fixtures::readFile(fresh + "/tx_b.bmp"));
        // Stamped once more: the next run reads nothing.
        EXPECT_FALSE(run(c.again).read);
    }
}

// A kept output would pass over the conversion that gives rise to the message, so a file with one
// has to be converted each time for its message to be heard again.
TEST(Rerun, AFileWithSomethingToTellIsConvertedAndToldOnEveryRun)
{
    ReadsShow place;
    SKIP_OR_FAIL_UNLESS_MOUNTED(place);
    const QString folder = place.disk.path();
    ASSERT_TRUE(fixtures::writeFile(folder + "/empty.ini", ""));
    fixtures::JpegKind tagged;
    tagged.iccProfile = "a profile it is not, whatever its marker says";
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(120, 40, 200));
    ASSERT_TRUE(fixtures::writeFile(folder + "/profile.jpg", fixtures::encodeJpeg(picture, tagged)));
    ASSERT_TRUE(fixtures::writeSolid(folder + "/a.jpg", 20, 20, qRgb(0, 90, 0), "JPEG"));
    // Stray bytes before a segment: Qt's reader says so, and the picture converts all the same.
    QByteArray stray = fixtures::readFile(folder + "/a.jpg");
    // The zeros go in front of the first quantization table segment, between two segments, where a
    // reader skips them; three of them make the 3 in the expected warning.
    stray.insert(stray.indexOf("\xFF\xDB"), QByteArray(3, '\0'));
    ASSERT_TRUE(fixtures::writeFile(folder + "/stray.jpg", stray));
    const struct {
        const char* name;
        const char* file;
        const char* method;
        QString told;
    } cases[] = {
        { "an ignored profile", "profile.jpg", "average", "profile.jpg: its embedded colour profile" },
        { "Qt's warning", "stray.jpg", "plain", "stray.jpg: Corrupt JPEG data: 3 extraneous bytes" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first round would tell in any case. The second and third would fall silent if the
        // first had left an output that could be kept.
        for (int round = 0; round < 3; ++round) {
            // Rules out a source too new to be stamped as the reason for converting it again.
            waitPastTimesOf({ folder + "/" + c.file });
            const ProcessRun r = convert({ "--method", c.method, c.file }, folder);
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_TRUE(r.err.contains(c.told)) << round << ": " << r.err.toStdString();
        }
    }
}

// Calls the batch directly instead of starting the program, as the picture handed on with each
// result cannot be seen from outside.
TEST(Rerun, AKeptOutputHandsOnThePictureAConversionWould)
{
    ReadsShow place;
    SKIP_OR_FAIL_UNLESS_MOUNTED(place);
    const QStringList sources = makeSources(place.disk.path());
    Settings s = averaging(24, 24, 1, 40);
    s.prefix = QStringLiteral("tx_");
    const auto run = [&] {
        std::vector<BatchResult> results;
        // The index is not used: results are kept in the order they are told, and the checks below
        // match them to the sources by place.
        runBatch(planBatch(sources, s), s, 2,
            [&](std::size_t, const BatchResult& done) { results.push_back(done); });
        return results;
    };
    const std::vector<BatchResult> first = run();
    std::vector<timespec> read;
    for (const QString& source : sources)
        read.push_back(statusOf(source).st_atim);
    // The access times were noted just before; a read in the second run now has to give later
    // ones.
    waitPastTimesOf(sources);
    const std::vector<BatchResult> again = run();
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t k = 0; k < first.size(); ++k) {
        SCOPED_TRACE(sources[int(k)].toStdString());
        EXPECT_TRUE(statusOf(sources[int(k)]).st_atim == read[k]) << "the source was read";
        // A kept output counts as converted, so whoever receives the results need not treat it
        // apart.
        EXPECT_EQ(again[k].result.outcome, ConversionResult::Outcome::Converted);
        EXPECT_EQ(again[k].result.output, first[k].result.output);
        EXPECT_EQ(again[k].view, first[k].view);
        EXPECT_EQ(again[k].view.format(), first[k].view.format());
    }
}

// Each format's output is named and stamped as its own: run again it is kept, and only what
// changes that format's bytes makes it again.
TEST(Rerun, EachFormatIsKeptUntilWhatMakesItsBytesChanges)
{
    ReadsShow place;
    SKIP_OR_FAIL_UNLESS_MOUNTED(place);
    // makesAgain holds an option that the format's bytes depend on, keeps one that they do not:
    // quality matters to JPEG and WebP but not to BMP, PNG or ICO, and icon sizes only to ICO.
    const struct {
        const char* format;
        const char* output;
        QStringList makesAgain, keeps; // further arguments of a third run
    } cases[] = {
        { "bmp", "tx_b.bmp", { "--rate", "60" }, { "--quality", "50" } },
        { "png", "tx_b.png", { "--size", "20x24" }, { "--quality", "50" } },
        { "jpg", "tx_b.jpg", { "--quality", "50" }, { "--icon-sizes", "16" } },
        { "webp", "tx_b.webp", { "--quality", "100" }, { "--icon-sizes", "16" } },
        { "ico", "tx_b.ico", { "--icon-sizes", "16" }, { "--quality", "50" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const QString folder = place.disk.path() + "/" + c.format;
        QDir().mkpath(folder);
        const QString source = makeSources(folder)[1], output = folder + "/" + c.output;
        const QStringList first { "--size", "24x24", "--method", "average", "--format", c.format };
        // Further options come behind the first ones, so a repeated --size is meant to override
        // the 24x24 before it. The output is listed whether it was kept or written.
        const auto read = [&](const QStringList& more) {
            waitPastTimesOf({ source });
            const timespec before = statusOf(source).st_atim;
            const ProcessRun r = convert(first + more + QStringList { "b.bmp" }, folder);
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_EQ(r.out, output + "\n");
            return !(statusOf(source).st_atim == before);
        };
        EXPECT_TRUE(read({}));
        EXPECT_FALSE(read({}));
        // An option without bearing on this format must leave the stamp valid, although the
        // command line differs.
        EXPECT_FALSE(read(c.keeps));
        EXPECT_TRUE(read(c.makesAgain));
        // The stamp now stands for the new options, so the same command keeps the output.
        EXPECT_FALSE(read(c.makesAgain));
        // The one output was replaced under its own name, and nothing else with the prefix was
        // left beside it.
        EXPECT_EQ(QDir(folder).entryList({ "tx_*" }), QStringList { c.output });
    }
}

TEST(Rerun, WithoutAttributesEveryRunConvertsAsBefore)
{
    // ramfs keeps no attributes at all.
    mounts::SmallDisk disk("ramfs", 0, nullptr);
    if (!disk.mounted())
        return mounts::cannotMount();
    // Where attributes are kept after all, there is nothing to test here.
    if (keepsUserAttributes(disk.path()))
        GTEST_SKIP() << "this kernel's ramfs keeps user attributes";
    const QStringList sources = makeSources(disk.path());
    const QStringList arguments { "--size", "24x24", "a.jpg", "b.bmp", "c.png" };
    ASSERT_EQ(convert(arguments, disk.path()).exitCode, 0);
    // The inode number tells the file left in place from a new one moved over it.
    const ino_t written = statusOf(outputOf(sources[1])).st_ino;
    const QByteArray bytes = fixtures::readFile(outputOf(sources[1]));

    ProcessRun r = convert(arguments, disk.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Being unable to stamp an output is no failure and is not reported.
    EXPECT_EQ(r.err, QString());
    EXPECT_EQ(r.out.count('\n'), 3);
    EXPECT_EQ(statusOf(outputOf(sources[1])).st_ino, written); // the same bytes: nothing written
    EXPECT_EQ(fixtures::readFile(outputOf(sources[1])), bytes);

    // The same size in another colour, so the output has to come out different if the source is
    // really converted again.
    ASSERT_TRUE(fixtures::writeSolid(sources[1], 30, 40, qRgb(10, 10, 200), "BMP"));
    waitPastTimesOf({ sources[1] });
    r = convert(arguments, disk.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_NE(fixtures::readFile(outputOf(sources[1])), bytes);
}

#endif

} // namespace
