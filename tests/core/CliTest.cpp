/*
 * Tests the command-line converter mostly from outside: each test fills a temporary folder, starts
 * the built program named by THUMBRIX_CONVERT there, and checks its exit status, both output
 * streams and the files left behind. The helper convert() does this for ordinary runs; tests that
 * need a signal, raw bytes, another environment or a redirected stream drive QProcess, a shell or
 * the script program themselves. An empty settings file is usually passed with --ini, so that
 * results rest on defaults. File lists, the progress line and loaded settings are also checked by
 * calling the library directly.
 */
#include "Fixtures.h"
#include "QtPrinters.h"

#include "cli/FileList.h"
#include "cli/Progress.h"
#include "convert/SourcePath.h"
#include "host/FileName.h"
#include "picture/PictureDecoder.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Both streams are decoded as UTF-8, so a test of names in other bytes must read the process
// itself.
struct ProcessRun {
    int exitCode;
    QString out;
    QString err;
};

// Runs the converter to its end with input as its standard input. The arguments are passed as a
// list without a shell, so empty strings, spaces and line breaks reach the program unchanged.
ProcessRun convert(const QStringList& arguments, const QString& workingFolder, const QByteArray& input = {})
{
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.start(QStringLiteral(THUMBRIX_CONVERT), arguments);
    process.write(input);
    // Gives the program the end of its input once the data is written. Without it a run with
    // --files-from - would wait for more until the timeout.
    process.closeWriteChannel();
    // After a timeout the test goes on, but the exit code and output returned below then mean
    // nothing.
    EXPECT_TRUE(process.waitForFinished(60000));
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

// Reads a picture back through the program's own decoder, so an output also has to be readable to
// pass. The load's error is not looked at here; it shows up as a wrong size.
QSize sizeOf(const QString& path)
{
    return thumbrix::picture::loadPicture(path, 0).image.size();
}

TEST(ThumbrixConvert, ConvertsRelativePathsWithOverrides)
{
    QTemporaryDir dir;
    const QByteArray ini
        = "[PictureSetting]\nStretch=1\nWidth=32\nHeight=32\n[SaveFileSetting]\nPrefix=ini_\n";
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("my.ini"), ini));
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("wide.jpg"), 200, 100, qRgb(0, 0, 200), "JPEG"));
    QDir().mkpath(dir.filePath("out"));

    // The relative names are resolved against the working folder, while the outputs are printed
    // with their full path.
    ProcessRun r = convert({ "--ini", "my.ini", "wide.jpg" }, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, dir.filePath("ini_wide.bmp") + "\n");
    // 200 × 100 fitted into 32 × 32 with its proportions kept is reduced by 6.25 to 32 × 16.
    EXPECT_EQ(sizeOf(dir.filePath("ini_wide.bmp")), QSize(32, 16));

    // Each of these options overrules the settings file or a default: the size is 50 × 40 exactly,
    // the prefix ini_ is gone, and $sizew in the suffix turns into the width, giving wide_50.
    r = convert({ "--ini", "my.ini", "--size", "50x40", "--no-keep-aspect", "--prefix", "", "--suffix",
                    "$sizew", "--out", "out", "--method", "average", "--rate", "10", "wide.jpg" },
        dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, dir.filePath("out/wide_50.bmp") + "\n");
    EXPECT_EQ(sizeOf(dir.filePath("out/wide_50.bmp")), QSize(50, 40));
    EXPECT_EQ(fixtures::readFile(dir.filePath("my.ini")), ini); // never written
}

// The status is 0 when all went well, 1 when a named file failed or was passed over, and 2 when
// the command line itself is refused.
TEST(ThumbrixConvert, ExitStatus)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("good.bmp"), 20, 20, qRgb(0, 0, 200), "BMP"));
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("bad.jpg"), "nope"));

    // The unreadable file comes first on purpose: good.bmp after it must still be converted.
    ProcessRun r = convert({ "--ini", "empty.ini", "bad.jpg", "good.bmp", "skip.txt" }, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, dir.filePath("tx_good.bmp") + "\n");
    EXPECT_TRUE(r.err.contains(dir.filePath("bad.jpg"))) << r.err.toStdString();

    // As cp: a file named on the command line and passed over fails the run; one met in a walk or
    // a list does not.
    QDir().mkpath(dir.filePath("folder"));
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("folder/notes.txt"), "x"));
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("list"), "notes.txt\n"));
    const struct {
        QStringList arguments;
        int exitCode;
    } passedOver[] = {
        { { "skip.txt" }, 1 }, { { "good.bmp", "folder" }, 1 }, { { "-r", "folder" }, 0 },
        { { "--files-from", "list" }, 0 },
        { { "--method", "Average", "good.bmp" }, 0 }, // the words of --method in any case
    };
    for (const auto& c : passedOver) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(
            convert(QStringList { "--ini", "empty.ini" } + c.arguments, dir.path()).exitCode, c.exitCode);
    }
    // Each of these is refused as a whole. 16385, 101 and 300 lie beyond their ranges, 99999999999
    // does not fit into 32 bits and must not wrap round into the range, and the empty list at the
    // end names no file at all.
    for (const QStringList& bad :
        { QStringList { "--size", "64", "good.bmp" }, QStringList { "--size", "16385x16", "good.bmp" },
            QStringList { "--size", "99999999999x16", "good.bmp" },
            QStringList { "--method", "fancy", "good.bmp" }, QStringList { "--rate", "101", "good.bmp" },
            QStringList { "--bogus", "good.bmp" }, QStringList { "--format", "gif", "good.bmp" },
            QStringList { "--quality", "0", "good.bmp" }, QStringList { "--quality", "101", "good.bmp" },
            QStringList { "--quality", "9.5", "good.bmp" },
            QStringList { "--icon-sizes", "16,300", "good.bmp" },
            QStringList { "--icon-sizes", "16,big", "good.bmp" },
            QStringList { "--ini", "missing.ini", "good.bmp" }, QStringList {} }) {
        SCOPED_TRACE(bad.join(' ').toStdString());
        r = convert(bad, dir.path());
        EXPECT_EQ(r.exitCode, 2);
        // A refused command line points to the help.
        EXPECT_TRUE(r.err.contains("--help"));
    }
    r = convert({ "--help" }, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("--keep-aspect"));
    // What the recipes' lists are made from: every extension a drop takes, and nothing else.
    r = convert({ "--list-extensions" }, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    // Asks the library for the list, so a new format needs no change here.
    EXPECT_EQ(r.out, thumbrix::acceptedExtensions().join(u'\n') + u'\n');

    // Unknown options as they were written, and how to name a file that looks like one.
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("-x.jpg"), 20, 20, qRgb(0, 0, 200), "JPEG"));
    // The hint about -- is given for -x.jpg, which exists, but not for -y.jpg, which does not. In
    // the converted cases -rq is two short options in one, and a prefix may itself start with
    // dashes, both as a separate argument and after the equals sign.
    const struct {
        QStringList arguments;
        const char* said; // empty: converted
    } options[] = {
        { { "--bogus", "good.bmp" }, "unknown option --bogus\n" },
        { { "--bogus=1", "good.bmp" }, "unknown option --bogus\n" },
        { { "-x.jpg" },
            "unknown option -x.jpg; for the file of that name write -- before it, or ./-x.jpg\n" },
        { { "-y.jpg" }, "unknown option -y.jpg\n" },
        { { "-rq", "--prefix", "-p_", "--", "-x.jpg" }, "" },
        { { "--prefix=--p_", "./-x.jpg" }, "" },
    };
    for (const auto& c : options) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        r = convert(QStringList { "--ini", "empty.ini" } + c.arguments, dir.path());
        // An empty text means the run should succeed, so its first character decides between 0 and
        // 2.
        EXPECT_EQ(r.exitCode, *c.said ? 2 : 0) << r.err.toStdString();
        if (*c.said) {
            EXPECT_TRUE(r.err.startsWith(QStringLiteral("thumbrix-convert: ") + c.said))
                << r.err.toStdString();
        }
    }
    // The names are the prefix -p_ or --p_, then the source's -x, then the new extension.
    EXPECT_TRUE(QFile::exists(dir.filePath("-p_-x.bmp")));
    EXPECT_TRUE(QFile::exists(dir.filePath("--p_-x.bmp")));
}

#ifdef Q_OS_LINUX
// A settings file of defaults and one picture, which the runs below convert many times over.
bool writeOneSourceForMany(const QTemporaryDir& dir)
{
    // Returns a bool rather than asserting, because an assertion in a helper would leave only the
    // helper and not the test.
    return fixtures::writeFile(dir.filePath("empty.ini"), "")
        && fixtures::writeSolid(dir.filePath("a.jpg"), 300, 200, qRgb(0, 90, 0), "JPEG");
}

// A run stopped early left no temporary file beside these, and its output is whole.
void expectOnlyWholeFiles(const QTemporaryDir& dir, const QStringList& files)
{
    // Hidden files are listed too, so a temporary file whose name starts with a dot would be
    // noticed. The list comes sorted by name, and files must be given in that order.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files);
    // A picture cut off in the middle of writing would not load at its full size.
    EXPECT_EQ(sizeOf(dir.filePath("tx_a.bmp")), QSize(300, 200));
}

TEST(ThumbrixConvert, AListOfWrittenFilesThatCannotBeWrittenFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("good.bmp"), 20, 20, qRgb(0, 0, 200), "BMP"));
    // convert() collects standard output through a pipe; here it has to go to a device instead, so
    // the process is set up by hand.
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.setStandardOutputFile(QStringLiteral("/dev/full")); // every write: no room
    process.start(QStringLiteral(THUMBRIX_CONVERT), { "--ini", "empty.ini", "good.bmp" });
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("standard output cannot be written"));
    // The picture was written before its name could not be printed, and it stays.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("tx_good.bmp")));
}

TEST(ThumbrixConvert, AnInterruptStopsOnceTheFilesBeingWrittenAreWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeOneSourceForMany(dir));
    // Both rounds use the same folder, so in the second round the output of the first is already
    // there.
    for (const int signal : { SIGINT, SIGTERM }) {
        SCOPED_TRACE(signal);
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // One file many times over: each conversion writes the one output again.
        process.start(QStringLiteral(THUMBRIX_CONVERT),
            QStringList { "--ini", "empty.ini", "--size", "300x200", "--jobs", "2" }
                + QStringList(400, "a.jpg"));
        // The signal is sent only once a line has come out, when the run is surely under way. One
        // sent during start-up could end the program before it is ready to handle signals.
        ASSERT_TRUE(process.waitForReadyRead(60000)); // the first output is written
        ::kill(pid_t(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(60000));
        // A process ended by the signal itself would be reported as a crash; the program has to
        // handle it and leave on its own.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        // The shells' convention: 130 for SIGINT and 143 for SIGTERM.
        EXPECT_EQ(process.exitCode(), 128 + signal);
        const QByteArray err = process.readAllStandardError();
        EXPECT_TRUE(err.contains("stopped: ")) << err.toStdString();
        // Fewer lines than files show that the run really was cut short. The lines that arrived
        // before the signal are still in the buffer and are counted as well.
        EXPECT_LT(process.readAllStandardOutput().count('\n'), 399);
        expectOnlyWholeFiles(dir, { "a.jpg", "empty.ini", "tx_a.bmp" });
    }
}

TEST(ThumbrixConvert, AClosedStandardOutputStopsTheRunAsAnInterruptDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeOneSourceForMany(dir));
    // The reader takes one line's start and goes; the converter's status is the pipe's first.
    QProcess shell;
    // Bash is needed for {1..400} and PIPESTATUS. The printf prints a.jpg once for each number, as
    // %.0s takes the number and shows nothing of it; arg() leaves that part alone because no digit
    // follows its percent sign.
    shell.setWorkingDirectory(dir.path());
    shell.start("bash",
        { "-c",
            QStringLiteral("'%1' --ini empty.ini --size 300x200 --jobs 2 $(printf 'a.jpg %.0s' "
                           "{1..400}) 2>err.txt | head -c 10 >/dev/null; "
                           "exit ${PIPESTATUS[0]}")
                .arg(THUMBRIX_CONVERT) });
    ASSERT_TRUE(shell.waitForFinished(60000));
    // The program has to notice the closed pipe and end with its own status; killed by SIGPIPE it
    // would show as 141.
    EXPECT_EQ(shell.exitCode(), 1);
    const QByteArray err = fixtures::readFile(dir.filePath("err.txt"));
    EXPECT_TRUE(err.contains("standard output was closed")) << err.toStdString();
    // Stopping early although no file failed must not be summed up as a count of zero failures.
    EXPECT_FALSE(err.contains(" 0 of 400 files were not converted")) << err.toStdString();
    // err.txt is made by the shell's redirection, so it belongs in the list.
    expectOnlyWholeFiles(dir, { "a.jpg", "empty.ini", "err.txt", "tx_a.bmp" });
}
#endif

} // namespace

namespace {

// Skipping empty parts drops the one after the last line break, so two printed paths give two
// entries. Blank lines go unseen, and a name with a line break would be split, so tests of such
// names compare the whole text.
QStringList lines(const QString& text)
{
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// Opens for reading and writing because opening for writing alone would empty the file. An
// assertion that fails here returns from this helper only; the calling test goes on.
void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// photos/ with pictures at two depths (a PNG among the JPEGs), a file that is no picture, and
// links: one to a folder beside the tree, one back up to photos/ itself.
struct PhotoTree {
    // Must be declared before photos, whose initial value is made from it.
    QTemporaryDir dir;
    QString photos = dir.filePath("photos");

    // Uses EXPECT throughout, as GoogleTest's ASSERT macros return a value-less result and cannot
    // be used in a constructor.
    PhotoTree()
    {
        // mkpath makes the parents too, so photos and photos/sub come with the first entry.
        // photos/empty stays without a picture to show that no output folder is made for it.
        for (const char* folder : { "photos/sub/deeper", "photos/empty", "elsewhere" })
            EXPECT_TRUE(QDir().mkpath(dir.filePath(folder)));
        // b.jpg and B.jpg differ only in case, to tell byte order from alphabetical order. On a
        // file system that ignores case they would be one file and the expected lists would not
        // fit.
        for (const char* name :
            { "photos/b.jpg", "photos/B.jpg", "photos/a.jpg", "photos/sub/c.jpg", "elsewhere/e.jpg" })
            EXPECT_TRUE(fixtures::writeSolid(dir.filePath(name), 30, 20, qRgb(200, 0, 0), "JPEG"));
        EXPECT_TRUE(
            fixtures::writeSolid(dir.filePath("photos/sub/deeper/d.PNG"), 30, 20, qRgb(200, 0, 0), "PNG"));
        EXPECT_TRUE(fixtures::writeFile(dir.filePath("photos/sub/notes.txt"), "not a picture"));
        EXPECT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
        // A link's target counts from the folder the link is in: photos/linked leads to elsewhere,
        // and photos/sub/up back to photos, which makes a loop.
        EXPECT_TRUE(QFile::link("../elsewhere", dir.filePath("photos/linked")));
        EXPECT_TRUE(QFile::link("..", dir.filePath("photos/sub/up")));
    }
};

TEST(ThumbrixConvert, WalksFoldersInSortedOrder)
{
    PhotoTree tree;
    const QString p = tree.photos;

    // Without --recursive a folder is passed over with a word, and the run fails.
    ProcessRun r = convert({ "--ini", "empty.ini", "photos" }, tree.dir.path());
    // The folder was named on the command line, so passing over it counts as a failure.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.contains(p + ": passed over: a folder")) << r.err.toStdString();

    // Byte order of the names, a folder's files where its name comes; the loop through up/ ends.
    const QStringList beside { p + "/tx_B.bmp", p + "/tx_a.bmp", p + "/tx_b.bmp", p + "/linked/tx_e.bmp",
        p + "/sub/tx_c.bmp", p + "/sub/deeper/tx_d.bmp" };
    // In byte order B comes before a and b, then come linked and sub; inside sub, c.jpg comes
    // before deeper. Following sub/up would bring in photos a second time, so exactly these six
    // lines also show that the loop was cut.
    r = convert({ "--ini", "empty.ini", "-r", "photos" }, tree.dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(lines(r.out), beside);
    EXPECT_EQ(r.err, ""); // notes.txt, inside a walk, is passed over without a word
    // The output was printed with the path through the link, but it lies in the folder the link
    // leads to.
    EXPECT_TRUE(QFile::exists(tree.dir.filePath("elsewhere/tx_e.bmp")));

    // A second run converts the sources again, not the first run's outputs.
    r = convert({ "--ini", "empty.ini", "--recursive", "photos" }, tree.dir.path());
    // The folders now hold the six outputs of the first run, which are pictures too. Taking them
    // as sources would add lines with a doubled prefix.
    EXPECT_EQ(lines(r.out), beside);
    EXPECT_EQ(r.err, "");
}

TEST(ThumbrixConvert, OutLaysTheWalkedTreeOutAgain)
{
    PhotoTree tree;
    // elsewhere/e.jpg is converted twice, once through photos/linked and once as an argument. The
    // walk keeps its place under linked/, while the argument lands directly in thumbs, so the two
    // outputs do not meet.
    const QString t = tree.dir.filePath("thumbs");
    // Subfolders made as needed; a file given beside the folder goes straight into --out.
    ProcessRun r = convert(
        { "--ini", "empty.ini", "-r", "--out", "thumbs", "photos", "elsewhere/e.jpg" }, tree.dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList mirrored { t + "/tx_B.bmp", t + "/tx_a.bmp", t + "/tx_b.bmp", t + "/linked/tx_e.bmp",
        t + "/sub/tx_c.bmp", t + "/sub/deeper/tx_d.bmp", t + "/tx_e.bmp" };
    EXPECT_EQ(lines(r.out), mirrored);
    // The default size of an empty settings file is 64 × 64, and the PNG of 30 × 20 fills it.
    EXPECT_EQ(sizeOf(t + "/sub/deeper/tx_d.bmp"), QSize(64, 64));
    EXPECT_FALSE(QFile::exists(t + "/empty")); // no folder without an output

    // Outputs inside the walked tree are no sources on the next run, even when --out names
    // their folder through a link.
    ASSERT_TRUE(QDir().mkpath(tree.dir.filePath("photos/thumbs")));
    // The output folder lies inside the walked tree but is named by another path, so comparing the
    // two names as text would not find it out.
    ASSERT_TRUE(QFile::link("photos/thumbs", tree.dir.filePath("link")));
    // r keeps the result of the second run only, which is the one that finds outputs in
    // photos/thumbs.
    for (int run = 0; run < 2; ++run)
        r = convert({ "--ini", "empty.ini", "-r", "--out", "link", "photos" }, tree.dir.path());
    // The six pictures of the tree and nothing from photos/thumbs.
    EXPECT_EQ(lines(r.out).size(), 6) << r.out.toStdString();
    // This folder would appear if the walk had gone into the output folder and laid it out again
    // inside itself.
    EXPECT_FALSE(QFile::exists(tree.dir.filePath("photos/thumbs/thumbs")));
}

TEST(ThumbrixConvert, MirroredFolderThatCannotBeMadeFailsItsFilesOnly)
{
    PhotoTree tree;
    ASSERT_TRUE(QDir().mkpath(tree.dir.filePath("thumbs")));
    // A plain file takes the name that the mirrored sub needs, so neither thumbs/sub nor
    // thumbs/sub/deeper can be made, while the other folders can.
    ASSERT_TRUE(fixtures::writeFile(tree.dir.filePath("thumbs/sub"), "a file where a folder should go"));
    const ProcessRun r
        = convert({ "--ini", "empty.ini", "-r", "--out", "thumbs", "photos" }, tree.dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(lines(r.out).size(), 4); // B, a, b and linked/e
    EXPECT_TRUE(r.err.contains(tree.dir.filePath("thumbs/sub") + ": the folder cannot be made"))
        << r.err.toStdString();
    // The deeper folder is reported on its own, since its file fails for a path of its own.
    EXPECT_TRUE(r.err.contains(tree.dir.filePath("thumbs/sub/deeper") + ": the folder cannot be made"))
        << r.err.toStdString();
}

TEST(ThumbrixConvert, ReadsFileLists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
    const QString odd = "two\nlines.jpg";
    // Both files hold JPEG data, whatever their extension says, so plain.bmp also shows that a
    // picture is read by its content.
    for (const QString& name : { odd, QString("plain.bmp") })
        ASSERT_TRUE(fixtures::writeSolid(dir.filePath(name), 20, 20, qRgb(0, 90, 0), "JPEG"));

    // A NUL list on standard input, without a NUL at its end; the line break is part of a name.
    ProcessRun r = convert({ "--ini", "empty.ini", "--null", "--files-from", "-" }, dir.path(),
        QByteArray("two\nlines.jpg\0notes.txt\0plain.bmp", 34));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, dir.filePath("tx_two\nlines.bmp") + "\n" + dir.filePath("tx_plain.bmp") + "\n");
    // notes.txt came from a list: it is mentioned, but the status above stays 0.
    EXPECT_TRUE(r.err.contains(dir.filePath("notes.txt") + ": passed over: not a")) << r.err.toStdString();

    // A list of lines in a file, after the arguments; empty lines are nothing.
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("list"), "\nplain.bmp\n\n"));
    // The argument and the list are both converted in this run. Under -q neither stream says so,
    // not even with the output paths.
    r = convert({ "--ini", "empty.ini", "-q", "--files-from", "list", "two\nlines.jpg" }, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(QFile::exists(dir.filePath("tx_two\nlines.bmp")));

    // A list made on Windows: each line ends in CR LF.
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("crlf"), "plain.bmp\r\n\r\n"));
    r = convert({ "--ini", "empty.ini", "--files-from", "crlf" }, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, dir.filePath("tx_plain.bmp") + "\n");
    EXPECT_EQ(r.err, "");

    // A missing list, -0 without any list to apply it to, and standard input named twice, which
    // can be read only once: these refuse the command line before any file is converted.
    for (const QStringList& bad : { QStringList { "--files-from", "missing" },
             QStringList { "-0", "plain.bmp" }, QStringList { "--files-from", "-", "--files-from", "-" } }) {
        SCOPED_TRACE(bad.join(' ').toStdString());
        r = convert(QStringList { "--ini", "empty.ini" } + bad, dir.path());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
    }
}

// Calls readFileList directly to pin down how entries are split. In a list of lines CR LF counts
// as one line end and empty entries are dropped; a CR without an LF belongs to the name. With NUL
// as the separator both characters are kept.
TEST(FileList, EntriesOfLinesAndOfNulBytes)
{
    const struct {
        const char* name;
        QByteArray bytes;
        char separator;
        QStringList paths;
    } cases[] = {
        { "lines, the last without its end", "a.jpg\n\nb c.jpg", '\n', { "a.jpg", "b c.jpg" } },
        { "lines made on Windows", "a.jpg\r\n\r\nb.jpg\r\n", '\n', { "a.jpg", "b.jpg" } },
        { "a CR that ends no line is kept", "a.jpg\r", '\n', { "a.jpg\r" } },
        { "NUL entries keep a CR and a line break", QByteArray("a.jpg\r\0two\nlines.jpg\r\n\0", 23), '\0',
            { "a.jpg\r", "two\nlines.jpg\r\n" } },
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fixtures::writeFile(dir.filePath("list"), c.bytes));
        thumbrix::cli::PathList paths;
        // No value means no error. The paths are collected in the list passed in, which is a new
        // one for each case.
        EXPECT_EQ(thumbrix::cli::readFileList(dir.filePath("list"), c.separator, paths), std::nullopt);
        QStringList read;
        for (std::size_t k = 0; k < paths.size(); ++k)
            read << paths.at(k);
        // Entries are made absolute from the current folder, not from the folder the list lies in.
        QStringList expected;
        for (const QString& path : c.paths)
            expected << QDir::current().absoluteFilePath(path);
        EXPECT_EQ(read, expected);
    }
}

TEST(ThumbrixConvert, QtsWarningsNameTheirFileAndKeepQuietUnderQuiet)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("a.jpg"), 20, 20, qRgb(0, 90, 0), "JPEG"));
    // Stray bytes before a segment: Qt's reader warns of them while it reads the header; the
    // picture converts all the same.
    QByteArray stray = fixtures::readFile(dir.filePath("a.jpg"));
    // FF DB starts a JPEG's quantisation table. Three zero bytes before it do not belong to any
    // segment, and the warning expected below counts them.
    stray.insert(stray.indexOf("\xFF\xDB"), QByteArray(3, '\0'));
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("stray.jpg"), stray));
    const QString warning = dir.filePath("stray.jpg") + ": Corrupt JPEG data: 3 extraneous bytes";
    // The two methods take different ways through the reader, and each could lose the warning or
    // repeat it.
    for (const char* method : { "plain", "average" }) {
        SCOPED_TRACE(method);
        ProcessRun r = convert(
            { "--ini", "empty.ini", "--method", method, "--jobs", "2", "stray.jpg", "a.jpg" }, dir.path());
        EXPECT_EQ(r.exitCode, 0);
        // With two jobs both pictures may be read at the same time, so the warning must still
        // carry the name of the file that caused it. The next line makes sure a.jpg adds nothing.
        EXPECT_EQ(r.err.count(warning), 1) << r.err.toStdString();
        EXPECT_EQ(lines(r.err).size(), 1) << r.err.toStdString();
        r = convert({ "--ini", "empty.ini", "--method", method, "-q", "stray.jpg" }, dir.path());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
    }
}

// System calls end a name at its first NUL. The prefix here would shorten an output's name to
// photo.jpg, and the list entry would shorten to a.jpg, both of them existing pictures, so such
// names must be refused and never cut.
TEST(ThumbrixConvert, ANulInANameFailsTheFileAndWritesNothing)
{
    QTemporaryDir dir;
    const QByteArray ini = QByteArray("[SaveFileSetting]\nPrefix=photo.jpg\0x\n", 38);
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("nul.ini"), ini));
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("photo.jpg"), 20, 20, qRgb(0, 90, 0), "JPEG"));
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("a.jpg"), 20, 20, qRgb(90, 0, 0), "JPEG"));
    // The length is given because the text goes on after its NUL.
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("list"), QByteArray("a.jpg\0zz.bmp\n", 13)));
    // Kept to show later that no output was written over it.
    const QByteArray photo = fixtures::readFile(dir.filePath("photo.jpg"));
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        const char* reason;
    };
    // A prefix affects the output of every file, so it refuses the run with 2; a list entry fails
    // only itself, which gives 1.
    for (const Case& c :
        { Case { "a prefix", { "--ini", "nul.ini", "a.jpg", "photo.jpg" }, 2, "prefix holds a NUL" },
            Case {
                "a list entry", { "--ini", "empty.ini", "--files-from", "list" }, 1, "name holds a NUL" } }) {
        SCOPED_TRACE(c.name);
        const ProcessRun r = convert(c.arguments, dir.path());
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
        // The message tells of the NUL without printing it.
        EXPECT_FALSE(r.err.contains(QChar(u'\0')));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
        EXPECT_EQ(fixtures::readFile(dir.filePath("photo.jpg")), photo);
    }
    // The setting keeps what the file holds: the file stays as the user wrote it.
    thumbrix::Settings settings;
    // Loading does not refuse or shorten the prefix, so the refusal above comes from a later check
    // and the caller still sees the full value.
    thumbrix::loadSettingsFrom(settings, dir.filePath("nul.ini"), dir.path());
    EXPECT_EQ(settings.prefix, QString::fromUtf8("photo.jpg\0x", 11));
    EXPECT_EQ(fixtures::readFile(dir.filePath("nul.ini")), ini);
}

// A prefix or suffix that would name a folder, or end the name early, refuses the run before
// anything is read or made, whether it comes from the options or a shared settings file.
TEST(ThumbrixConvert, NamePartsThatCanMakeNoFileNameRefuseTheRun)
{
    QTemporaryDir dir;
    // The runs start one folder down, so that something written beside work would show up in the
    // listing of dir.
    const QString work = dir.filePath("work");
    QDir().mkpath(work);
    ASSERT_TRUE(fixtures::writeFile(work + "/empty.ini", ""));
    ASSERT_TRUE(fixtures::writeFile(work + "/up.ini", "[SaveFileSetting]\nSuffix=/../../x\n"));
    ASSERT_TRUE(fixtures::writeFile(work + "/nul.ini", QByteArray("[SaveFileSetting]\nPrefix=\0\0\n", 28)));
    ASSERT_TRUE(fixtures::writeSolid(work + "/photo.bmp", 20, 20, qRgb(0, 90, 0), "BMP"));
    const QByteArray photo = fixtures::readFile(work + "/photo.bmp");
    // Folders are listed as well as files: the refusal has to come before --out makes its folder.
    const QStringList before = QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const struct {
        const char* name;
        QStringList arguments;
        const char* reason;
        // Null for a part given as an option.
        const char* settingsFile; // named when the part came from it, instead of the --help hint
    } cases[] = {
        { "a prefix two folders up", { "--ini", "empty.ini", "--prefix", "../../", "photo.bmp" },
            "the prefix \"../../\" holds the folder separator", nullptr },
        { "a suffix from the settings file", { "--ini", "up.ini", "--out", "made", "photo.bmp" },
            "the suffix \"/../../x\" holds the folder separator", "work/up.ini" },
        // Else the output would be the source's own name, and replace it.
        { "NULs at the end of the prefix", { "--ini", "nul.ini", "photo.bmp" }, "the prefix holds a NUL",
            "work/nul.ini" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessRun r = convert(c.arguments, work);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.reason))) << r.err.toStdString();
        // Exactly one of the two hints is given: the help for an option, the settings file for a
        // value that came from there.
        EXPECT_EQ(r.err.contains("--help"), !c.settingsFile) << r.err.toStdString();
        if (c.settingsFile) {
            EXPECT_TRUE(r.err.contains(c.settingsFile)) << r.err.toStdString();
        }
        EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "work" });
        EXPECT_EQ(fixtures::readFile(work + "/photo.bmp"), photo);
    }
}

#ifndef Q_OS_WIN
// A fresh folder that may hold files and folders of names of any bytes, which Qt could not remove.
struct ByteNamedTree {
    QTemporaryDir dir;
    // Runs before dir's own destructor. FTW_DEPTH visits a folder after its contents, so it is
    // empty when it is removed, and FTW_PHYS removes links without following them. The names stay
    // plain bytes all the way and are never turned into a QString.
    ~ByteNamedTree()
    {
        ::nftw(
            QFile::encodeName(dir.path()).constData(),
            [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
};

TEST(ThumbrixConvert, DotDotAfterALinkLeadsWhereTheSystemGoes)
{
    // work/link is real/deep: link/.. is real, not work.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("work") && QDir(dir.path()).mkpath("real/deep"));
    // The target counts from work/, where the link is.
    ASSERT_TRUE(QFile::link("../real/deep", dir.filePath("work/link")));
    // Both folders get files of the same names, so a path resolved wrongly would still convert
    // something. The prefix, work_ or real_, tells which folder's settings were used.
    for (const char* folder : { "work", "real" }) {
        const QString at = dir.filePath(folder);
        ASSERT_TRUE(fixtures::writeFile(at + "/my.ini",
            "[PictureSetting]\nWidth=8\nHeight=8\n[SaveFileSetting]\nPrefix=" + QByteArray(folder) + "_\n"));
        ASSERT_TRUE(fixtures::writeSolid(at + "/a.jpg", 20, 20, qRgb(0, 0, 200), "JPEG"));
        ASSERT_TRUE(fixtures::writeFile(at + "/list", "link/../a.jpg\n"));
    }
    // link/../a.jpg in the list counts from the working folder: real has no link of its own, so
    // counting from the list's folder would find nothing.
    const struct {
        const char* name;
        QStringList arguments;
        QString written;
    } cases[] = {
        { "a source, --ini and --out", { "--ini", "link/../my.ini", "--out", "link/../out", "link/../a.jpg" },
            dir.filePath("real/out/real_a.bmp") },
        { "a list entry", { "--ini", "link/../my.ini", "--files-from", "link/../list" },
            dir.filePath("real/real_a.bmp") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessRun r = convert(c.arguments, dir.filePath("work"));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, c.written + u'\n');
        EXPECT_EQ(sizeOf(c.written), QSize(8, 8));
    }
    // Nothing was written into work, where shortening link/.. as text would have led.
    EXPECT_EQ(QDir(dir.filePath("work")).entryList(QDir::Files), (QStringList { "a.jpg", "list", "my.ini" }));
}

TEST(ThumbrixConvert, NamesOfAnyBytesFromWalksAndLists)
{
    ByteNamedTree tree;
    QTemporaryDir& dir = tree.dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
    const QByteArray root = QFile::encodeName(dir.path());
    // Neither byte can stand alone in UTF-8, so a name decoded and encoded again without special
    // care would come out changed.
    const QByteArray folder = "f\xff", name = "caf\xe9.bmp"; // Latin-1 bytes, not UTF-8
    ASSERT_EQ(::mkdir((root + '/' + folder).constData(), 0777), 0);
    // The picture is written under a plain name and then moved by the system call, which takes the
    // bytes as they are.
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("plain.bmp"), 20, 20, qRgb(0, 90, 0), "BMP"));
    ASSERT_EQ(::rename((root + "/plain.bmp").constData(), (root + '/' + folder + '/' + name).constData()), 0);

    // The process is read directly here, because convert() would decode its output as UTF-8 and
    // lose the two bytes.
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(THUMBRIX_CONVERT), { "--ini", "empty.ini", "-r", "--out", "out", "." });
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput(), root + "/out/" + folder + "/tx_" + name + "\n");
    // fileNameFromBytes has to give a QString that still leads to the same file, for the picture
    // to be loaded.
    EXPECT_EQ(
        sizeOf(thumbrix::host::fileNameFromBytes(root + "/out/" + folder + "/tx_" + name)), QSize(64, 64));

    // The same QProcess starts again and keeps its working folder. Without --out the output lands
    // beside its source.
    process.start(QStringLiteral(THUMBRIX_CONVERT), { "--ini", "empty.ini", "-0", "--files-from", "-" });
    process.write(folder + '/' + name + '\0');
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput(), root + '/' + folder + "/tx_" + name + "\n");
}
#endif

#ifndef Q_OS_WIN
// A name can hold an escape sequence or a carriage return: on standard error, for people, they are
// shown escaped; standard output, for programs, keeps the name's bytes.
TEST(ThumbrixConvert, ControlCharactersInNamesAreShownEscapedOnStandardError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
    // An escape sequence that sets a terminal's title, and below one that clears its screen.
    const QString good = QString::fromUtf8("\x1b]0;title\x07good.bmp"),
                  bad = QString::fromUtf8("bad\x1b[2J\r.jpg");
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath(good), 20, 20, qRgb(0, 90, 0), "BMP"));
    ASSERT_TRUE(fixtures::writeFile(dir.filePath(bad), "not a picture"));
    // The literal is split because a hexadecimal escape takes in all the digits after it: the 1
    // would become part of \x9b.
    const QString skip = QString::fromUtf8("skip\xc2\x9b"
                                           "1m.txt"); // a C1 control: CSI
    ASSERT_TRUE(fixtures::writeFile(dir.filePath(skip), "<svg/>"));
    // Bidirectional controls, which would show the rest of the line reordered.
    const QString turned = QString::fromUtf16(u"a\u202Egpj.\u2066b\u2069\u200F.jpg");
    ASSERT_TRUE(fixtures::writeFile(dir.filePath(turned), "not a picture"));

    const ProcessRun r = convert({ "--ini", "empty.ini", good, bad, skip, turned }, dir.path());
    // Two files hold no picture, and skip.txt was named on the command line and passed over.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, dir.filePath("tx_" + good) + "\n");
    EXPECT_TRUE(r.err.contains(dir.filePath("bad\\x1B[2J\\x0D.jpg: "))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(dir.filePath("skip\\x9B1m.txt: passed over"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(dir.filePath("a\\u202Egpj.\\u2066b\\u2069\\u200F.jpg: ")))
        << r.err.toStdString();
    // Looks through the whole of standard error, which also covers the name of the file that was
    // converted.
    for (const char16_t control : { u'\x1b', u'\r', u'\x9b', u'\u202E', u'\u2066', u'\u2069', u'\u200F' })
        EXPECT_FALSE(r.err.contains(QChar(control))) << r.err.toStdString();
}
#endif

TEST(ThumbrixConvert, UpdatePassesOverFilesWithNewerOutputs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
    const QString source = dir.filePath("pic.bmp"), output = dir.filePath("tx_pic.bmp");
    ASSERT_TRUE(fixtures::writeSolid(source, 16, 16, qRgb(0, 0, 255), "BMP"));
    // Any fixed time in the past will do: an output written during the test is newer than it.
    const QDateTime then(QDate(2020, 1, 1), QTime(12, 0));
    setModified(source, then);
    ProcessRun r = convert({ "--ini", "empty.ini", "--update", "pic.bmp" }, dir.path());
    EXPECT_EQ(r.out, output + "\n"); // no output yet
    EXPECT_TRUE(r.err.contains("0 files were up to date")) << r.err.toStdString();

    struct Case {
        const char* name;
        // Counts from the output's time, so -60 means the source is a minute older.
        qint64 sourceAfterOutput; // seconds
        bool converted;
    };
    // Only an output strictly newer than its source is up to date. At equal times the source might
    // have changed after the conversion, so the file is converted again.
    for (const Case& c : { Case { "output newer", -60, false }, Case { "same time", 0, true },
             Case { "source changed since", 60, true } }) {
        SCOPED_TRACE(c.name);
        // The source turns green while the output is still blue, so a conversion changes the
        // output's bytes and a file passed over keeps them.
        ASSERT_TRUE(fixtures::writeSolid(source, 16, 16, qRgb(0, 255, 0), "BMP"));
        // The times are set last, since writing a file sets its time to now.
        setModified(output, then.addDays(1));
        setModified(source, then.addDays(1).addSecs(c.sourceAfterOutput));
        const QByteArray before = fixtures::readFile(output);
        r = convert({ "--ini", "empty.ini", "--update", "pic.bmp" }, dir.path());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, c.converted ? output + "\n" : QString());
        EXPECT_TRUE(r.err.contains(c.converted ? "0 files were up to date" : "1 file was up to date"))
            << r.err.toStdString();
        // The text on the streams could be right while the file is wrong, so the file's bytes are
        // compared too.
        EXPECT_EQ(fixtures::readFile(output) == before, !c.converted);
        // Puts source and output back to blue, so that each case starts from the same state.
        ASSERT_TRUE(fixtures::writeSolid(source, 16, 16, qRgb(0, 0, 255), "BMP"));
        ASSERT_EQ(convert({ "--ini", "empty.ini", "pic.bmp" }, dir.path()).exitCode, 0); // blue again
    }
}

// Each format names its outputs with its own extension, and --update and a walk over the
// outputs of an earlier run know them by it.
TEST(ThumbrixConvert, EachFormatNamesUpdatesAndWalksByItsExtension)
{
    for (const char* format : { "png", "jpg", "jpeg", "webp", "ico" }) {
        SCOPED_TRACE(format);
        QTemporaryDir dir;
        ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
        QDir().mkpath(dir.filePath("in"));
        ASSERT_TRUE(fixtures::writeSolid(dir.filePath("in/pic.png"), 40, 20, qRgb(0, 0, 255), "PNG"));
        // jpeg is another word for the same format and gives the extension jpg.
        const QString extension = QString(format) == "jpeg" ? "jpg" : format;
        const QString output = dir.filePath("in/tx_pic." + extension);
        const QStringList run { "--ini", "empty.ini", "--format", format, "--size", "32x32",
            "--keep-aspect" };

        ProcessRun r = convert(run + QStringList { "-r", "in" }, dir.path());
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, output + "\n");
        // 40 × 20 fitted into 32 × 32 is 32 × 16. An icon stays square, so there the picture takes
        // up only a part of the 32 × 32.
        EXPECT_EQ(sizeOf(output), extension == "ico" ? QSize(32, 32) : QSize(32, 16));
        // The output of the first run is no source of the second, though it is a picture too.
        r = convert(run + QStringList { "-r", "in" }, dir.path());
        EXPECT_EQ(r.out, output + "\n");
        // The source and its one output; a third file would be a thumbnail of the thumbnail.
        EXPECT_EQ(QDir(dir.filePath("in")).entryList(QDir::Files).size(), 2);

        // Dates the source back, which makes the output just written the newer one.
        setModified(dir.filePath("in/pic.png"), QDateTime(QDate(2020, 1, 1), QTime(12, 0)));
        r = convert(run + QStringList { "--update", "in/pic.png" }, dir.path());
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.contains("1 file was up to date")) << r.err.toStdString();
    }
}

// An output named like its source, as a BMP made from a BMP: the source gives way to its
// thumbnail, written whole, and nothing else is left beside it.
TEST(ThumbrixConvert, AnOutputNamedLikeItsSourceReplacesIt)
{
    for (const auto& [format, name, qtFormat] : { std::tuple { "png", "pic.png", "PNG" },
             std::tuple { "jpg", "pic.jpg", "JPEG" }, std::tuple { "ico", "pic.ico", "ICO" } }) {
        SCOPED_TRACE(format);
        QTemporaryDir dir;
        ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
        ASSERT_TRUE(fixtures::writeSolid(dir.filePath(name), 64, 32, qRgb(0, 120, 0), qtFormat));
        // With an empty prefix and the source's own format, the output's path is the source's
        // path. The source must have been read in full before it is replaced.
        const ProcessRun r
            = convert({ "--ini", "empty.ini", "--prefix", "", "--format", format, "--size", "16x16", name },
                dir.path());
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, dir.filePath(name) + "\n");
        EXPECT_EQ(sizeOf(dir.filePath(name)), QSize(16, 16));
        // A temporary file left beside the picture would appear here, even a hidden one.
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList { "empty.ini", name }));
    }
}

TEST(ThumbrixConvert, UpdateDecidesPerOutputOverAllItsSources)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
    // Two sources of one output; the later one, the JPEG, is what a full run leaves in it.
    const QString bmp = dir.filePath("photo.bmp"), jpg = dir.filePath("photo.jpg"),
                  output = dir.filePath("tx_photo.bmp");
    // Each file has its own colour, red for the BMP, blue for the JPEG and green for the old
    // output, so the output's colour tells which of them wrote it last.
    ASSERT_TRUE(fixtures::writeSolid(bmp, 16, 16, qRgb(255, 0, 0), "BMP"));
    ASSERT_TRUE(fixtures::writeSolid(jpg, 16, 16, qRgb(0, 0, 255), "JPEG"));
    const QDateTime then(QDate(2020, 1, 1), QTime(12, 0));
    struct Case {
        const char* name;
        qint64 bmpAfterOutput, jpgAfterOutput; // seconds
        bool converted;
    };
    // When only the BMP is newer, converting it alone would leave red where a full run leaves
    // blue. So one newer source means that all sources of the output are converted, in their
    // order.
    for (const Case& c : { Case { "only the earlier source changed", 60, -60, true },
             Case { "only the later source changed", -60, 60, true }, Case { "both changed", 60, 60, true },
             Case { "neither changed", -60, -60, false } }) {
        SCOPED_TRACE(c.name);
        // The output is made green anew for each case, before the times are set.
        ASSERT_TRUE(fixtures::writeSolid(output, 16, 16, qRgb(0, 255, 0), "BMP"));
        setModified(output, then);
        setModified(bmp, then.addSecs(c.bmpAfterOutput));
        setModified(jpg, then.addSecs(c.jpgAfterOutput));
        const ProcessRun r
            = convert({ "--ini", "empty.ini", "--update", "photo.bmp", "photo.jpg" }, dir.path());
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, c.converted ? output + "\n" : QString());
        // Both sources are counted, although they share a single output.
        EXPECT_TRUE(r.err.contains(c.converted ? "0 files were up to date" : "2 files were up to date"))
            << r.err.toStdString();
        const QRgb pixel = thumbrix::picture::loadPicture(output, 0).image.pixel(8, 8);
        // The limits leave room for the small errors of JPEG: the output is either still green or
        // has become blue.
        EXPECT_EQ(qGreen(pixel) > 200, !c.converted) << std::hex << pixel;
        EXPECT_EQ(qBlue(pixel) > 200, c.converted) << std::hex << pixel;
    }
}

// Why no pseudo-terminal can be made here (a minimal chroot or container without /dev/pts), or
// nothing when one can.
QString whyNoTerminal()
{
#ifdef Q_OS_WIN
    return QStringLiteral("no pseudo-terminals on this system");
#else
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test program.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return QStringLiteral("no pseudo-terminal can be opened (/dev/ptmx: %1)").arg(qt_error_string(errno));
    QString reason;
    // The other end can be opened only after it has been granted and unlocked, hence the order of
    // the calls. A null name means that one of these steps failed.
    const char* name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    const int slave = name ? open(name, O_RDWR | O_NOCTTY) : -1;
    // The text is made before anything is closed, as a later call may change errno.
    if (slave < 0)
        reason = QStringLiteral("the pseudo-terminal %1 cannot be opened (%2): is /dev/pts mounted?")
                     .arg(QString::fromLocal8Bit(name ? name : "/dev/pts/N"), qt_error_string(errno));
    else
        close(slave);
    close(master);
    // underTerminal also needs the program script. It is looked for last, so a missing terminal is
    // reported first.
    if (reason.isEmpty() && QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        reason = QStringLiteral("the program script (of bsdutils) is not installed");
    return reason;
#endif
}

#ifndef Q_OS_WIN
TEST(ThumbrixConvert, RunningAgainWithTheSameSettingsWritesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
    const QString output = dir.filePath("tx_pic.bmp");
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("pic.jpg"), 40, 30, qRgb(0, 90, 255), "JPEG"));
    ASSERT_EQ(convert({ "--ini", "empty.ini", "pic.jpg" }, dir.path()).exitCode, 0);
    // A file's inode number stays the same while its content or time changes, but a new file put
    // in its place has another.
    const auto inode = [&] {
        struct stat st { };
        ::stat(qPrintable(output), &st);
        return st.st_ino;
    };
    const auto first = inode();
    // An old time makes it visible whether the second run sets it.
    setModified(output, QDateTime(QDate(2020, 1, 1), QTime(12, 0)));

    ProcessRun r = convert({ "--ini", "empty.ini", "pic.jpg" }, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The output is listed as usual, although its content did not have to be written.
    EXPECT_EQ(r.out, output + "\n");
    EXPECT_EQ(inode(), first); // the file there is the one written first, not a copy of it
    // Its time is the run's, so an update run sees it newer than its source.
    r = convert({ "--ini", "empty.ini", "--update", "pic.jpg" }, dir.path());
    // Had the time stayed at 2020, the picture written a moment ago would be newer and would be
    // converted again.
    EXPECT_EQ(r.out, QString());
    EXPECT_TRUE(r.err.contains("1 file was up to date")) << r.err.toStdString();
}
#endif

#ifndef Q_OS_WIN
// In a shared folder anyone may plant a link at the name of another's output: the output
// replaces the link, and nothing changes where it points.
TEST(ThumbrixConvert, AnOutputReplacesALinkAtItsNameAndNothingItPointsTo)
{
    struct Case {
        const char* name;
        const char* linkTo; // from work/
        QStringList options;
    };
    // The targets are an unrelated file, nothing at all, the source itself, and a finished output
    // with the very bytes this run makes. The last one matters because an output that is already
    // right is kept and only given a new time, which must not happen through a link.
    for (const Case& c : { Case { "a file elsewhere", "../other/notes.txt", {} },
             Case { "a dangling link", "../other/missing.bmp", {} }, Case { "the source", "a.jpg", {} },
             Case { "an output of the source, made elsewhere", "../other/tx_a.bmp", {} },
             Case { "the same, under --update", "../other/tx_a.bmp", { "--update" } } }) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath("work") && QDir(dir.path()).mkpath("other"));
        const QString work = dir.filePath("work"), output = dir.filePath("work/tx_a.bmp");
        ASSERT_TRUE(fixtures::writeFile(work + "/empty.ini", ""));
        ASSERT_TRUE(fixtures::writeSolid(work + "/a.jpg", 40, 30, qRgb(0, 90, 255), "JPEG"));
        ASSERT_TRUE(fixtures::writeFile(dir.filePath("other/notes.txt"), "precious"));
        // Makes other/tx_a.bmp with the same settings as the run below, so that the two outputs
        // are equal.
        ASSERT_EQ(convert({ "--ini", "empty.ini", "--out", "../other", "a.jpg" }, work).exitCode, 0);
        const QStringList elsewhere = QDir(dir.filePath("other")).entryList(QDir::Files | QDir::Hidden);
        const QByteArray source = fixtures::readFile(work + "/a.jpg");
        const QByteArray made = fixtures::readFile(dir.filePath("other/tx_a.bmp"));
        const QDateTime madeAt = QFileInfo(dir.filePath("other/tx_a.bmp")).lastModified();
        // The link is made after the contents and times of the other folder have been recorded,
        // and after the run that fills it.
        ASSERT_TRUE(QFile::link(QString::fromLatin1(c.linkTo), output));

        const ProcessRun r
            = convert(QStringList { "--ini", "empty.ini" } + c.options + QStringList { "a.jpg" }, work);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, output + "\n");
        // A plain file now stands at the name. Had the program written through the link, the link
        // would still be there.
        EXPECT_FALSE(QFileInfo(output).isSymLink());
        EXPECT_EQ(sizeOf(output), QSize(64, 64));
        EXPECT_EQ(fixtures::readFile(work + "/a.jpg"), source);
        EXPECT_EQ(QDir(dir.filePath("other")).entryList(QDir::Files | QDir::Hidden), elsewhere);
        EXPECT_EQ(fixtures::readFile(dir.filePath("other/notes.txt")), "precious");
        EXPECT_EQ(fixtures::readFile(dir.filePath("other/tx_a.bmp")), made);
        // Catches a file that was only touched, which comparing its bytes would miss.
        EXPECT_EQ(QFileInfo(dir.filePath("other/tx_a.bmp")).lastModified(), madeAt);
    }
}
#endif

#ifdef Q_OS_LINUX
// Replaced outputs are held open to the end of the run, as many as the descriptors allow: under
// a hard limit of 64 every one of 80 is still replaced, and nothing fails for want of one.
TEST(ThumbrixConvert, ReplacingMoreOutputsThanItMayHoldOpenReplacesThemAll)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
    QStringList sources;
    for (int i = 0; i < 80; ++i) {
        sources << QStringLiteral("p%1.jpg").arg(i);
        // The red part reaches 3 × 79 = 237 and so stays within a byte, and each picture gets a
        // colour of its own.
        ASSERT_TRUE(fixtures::writeSolid(dir.filePath(sources.back()), 40, 30, qRgb(3 * i, 90, 255), "JPEG"));
    }
    // The first run leaves an output of 20 × 20 for each source. The second asks for 30 × 30, so
    // all of them have to be replaced.
    ASSERT_EQ(
        convert(QStringList { "--ini", "empty.ini", "--size", "20x20" } + sources, dir.path()).exitCode, 0);

    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    // In bash ulimit -n without -H or -S sets both limits, so the program cannot raise its own
    // again.
    shell.start("bash",
        { "-c",
            QStringLiteral("ulimit -n 64 && '%1' --ini empty.ini --size 30x30 --jobs 4 -q %2")
                .arg(THUMBRIX_CONVERT, sources.join(u' ')) });
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    // Each output is checked, since one that could not be replaced would still be there at 20 ×
    // 20.
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(sizeOf(dir.filePath(QStringLiteral("tx_p%1.bmp").arg(i))), QSize(30, 30)) << i;
}
#endif

// The program under a pseudo-terminal: `script` gives it one as standard error, while standard
// output goes to a file.
QByteArray underTerminal(const QStringList& arguments, const QString& workingFolder)
{
    QString command = QStringLiteral("'%1'").arg(THUMBRIX_CONVERT);
    // The command goes through a shell, so each argument is put in single quotes and must not
    // contain one.
    for (const QString& argument : arguments)
        command += QStringLiteral(" '%1'").arg(argument);
    QProcess script;
    script.setWorkingDirectory(workingFolder);
    // With -c script runs the command, -e passes on its exit status, -q leaves out script's own
    // lines and -f writes at once. The record goes to /dev/null; only what the program shows on
    // the terminal comes back here.
    script.start("script", { "-qfec", command + " > stdout.txt", "/dev/null" });
    script.closeWriteChannel();
    EXPECT_TRUE(script.waitForFinished(60000));
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    return script.readAllStandardOutput();
}

TEST(ThumbrixConvert, ProgressOnATerminalOnly)
{
    if (const QString reason = whyNoTerminal(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg" })
        ASSERT_TRUE(fixtures::writeSolid(dir.filePath(name), 20, 20, qRgb(9, 9, 9), "JPEG"));
    const QStringList arguments { "--ini", "empty.ini", "a.jpg", "b.jpg", "c.jpg" };

    const QByteArray terminal = underTerminal(arguments, dir.path());
    // A carriage return instead of a line break lets each state of the line overwrite the one
    // before.
    EXPECT_TRUE(terminal.startsWith("\r0/3 files")) << terminal.toStdString();
    EXPECT_TRUE(terminal.contains("\r3/3 files, ")) << terminal.toStdString();
    EXPECT_TRUE(terminal.endsWith('\r')) << terminal.toStdString(); // blanked at the end
    // The list of outputs goes to the file, undisturbed by the progress line.
    EXPECT_EQ(lines(QString::fromUtf8(fixtures::readFile(dir.filePath("stdout.txt")))).size(), 3);

    EXPECT_EQ(underTerminal(QStringList { "-q" } + arguments, dir.path()), "");
    // The redirection empties stdout.txt at the start of each run, so this is the result of the
    // quiet run alone.
    EXPECT_EQ(fixtures::readFile(dir.filePath("stdout.txt")), "");

    const ProcessRun piped = convert(arguments, dir.path());
    // Standard error is a pipe here, and the progress line appears on a terminal only.
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(lines(piped.out).size(), 3);
}

TEST(ThumbrixConvert, ProgressLineText)
{
    struct Case {
        std::size_t done, total;
        double seconds;
        const char* line;
    };
    // Before the first file is done there is no speed to reckon with, so the line stops after the
    // count. 37 files in 3 s are 12.3 a second, and the 4163 left take 337.5 s, shown as 5:38.
    // From an hour on the time gets a third part: 7201 s is 2:00:01.
    for (const Case& c : { Case { 0, 4200, 0.0, "0/4200 files" }, Case { 0, 10, 3.0, "0/10 files" },
             Case { 1, 10, 0.5, "1/10 files, 2.0 files/s, 0:04 left" }, // 4.5 s: halves to even
             Case { 37, 4200, 3.0, "37/4200 files, 12.3 files/s, 5:38 left" },
             Case { 1, 7202, 1.0, "1/7202 files, 1.0 files/s, 2:00:01 left" },
             Case { 5, 5, 2.0, "5/5 files, 2.5 files/s, 0:00 left" } }) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(thumbrix::cli::progressLine(c.done, c.total, c.seconds), QString(c.line));
    }
}

#ifdef Q_OS_UNIX
// Messages take the language of LC_ALL, else LC_MESSAGES, else LANG, as command-line tools do; the
// C locale gives English whatever LANGUAGE lists.
TEST(ThumbrixConvert, SpeaksTheLanguageOfTheLocale)
{
    struct Case {
        const char* name;
        QStringList environment;
        bool japanese;
    };
    const Case cases[] = {
        { "none", {}, false },
        { "LANG", { "LANG=ja_JP.UTF-8" }, true },
        { "LC_MESSAGES over LANG", { "LC_MESSAGES=ja_JP.UTF-8", "LANG=en_US.UTF-8" }, true },
        { "LC_ALL over both", { "LC_ALL=en_US.UTF-8", "LC_MESSAGES=ja_JP.UTF-8", "LANG=ja_JP.UTF-8" },
            false },
        { "C", { "LC_ALL=C", "LANG=ja_JP.UTF-8" }, false },
        { "C.UTF-8 and LANGUAGE", { "LC_ALL=C.UTF-8", "LANGUAGE=ja" }, false },
        { "LANGUAGE outside C", { "LANG=en_US.UTF-8", "LANGUAGE=ja:en" }, true },
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the real environment, which the program may need in order to run, and takes
        // out the four variables, so that the machine's own language does not decide a case.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE" })
            environment.remove(name);
        // The second section reaches to the end of the text, so a value may itself contain an
        // equals sign.
        for (const QString& setting : c.environment)
            environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(THUMBRIX_CONVERT), { "--help" });
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString help = QString::fromUtf8(process.readAllStandardOutput());
        // Qt's own words in the help, which come with the same translations as ours.
        EXPECT_EQ(help.contains("オプション:"), c.japanese) << help.toStdString();
        // Checks the other language too, so that a help text in a mixture of both fails.
        EXPECT_EQ(help.contains("Options:"), !c.japanese) << help.toStdString();
        EXPECT_EQ(help.contains("縦横比を維持します。"), c.japanese);
        // And the reason a file failed.
        process.start(QStringLiteral(THUMBRIX_CONVERT), { "--ini", "none.ini", "missing.jpg" });
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString failure = QString::fromUtf8(process.readAllStandardError());
        // Neither file exists; the settings file is read first and gives the message.
        EXPECT_TRUE(failure.contains(c.japanese ? "設定ファイル" : "the settings file"))
            << failure.toStdString();
    }
}
#endif

// The readers of the formats with large libraries are modules that the program loads with the
// first such file. A program without them still converts every other file, and fails each of
// theirs with the reason.
TEST(ThumbrixConvert, AReaderModuleThatCannotBeLoadedFailsItsFilesOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("good.bmp"), 20, 20, qRgb(0, 0, 200), "BMP"));
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("drawing.svg"),
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10" fill="red"/></svg>)"));
    const QStringList arguments { "--ini", "empty.ini", "drawing.svg", "good.bmp" };

    // First the program in its build tree, where the module can be found. This shows that the
    // drawing itself is good, so the failures below come from the module.
    ProcessRun r = convert(arguments, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(sizeOf(dir.filePath("tx_drawing.bmp")).isEmpty());
    // Removed so that its absence after the later runs shows that they wrote none.
    ASSERT_TRUE(QFile::remove(dir.filePath("tx_drawing.bmp")));

    // A copy outside the build tree, with no modules installed beside it.
    const QString copy = dir.filePath("bin/thumbrix-convert");
    // The modules are looked for in lib/thumbrix/readers beside the program's bin folder, here
    // inside the temporary folder, where nothing is installed.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("bin")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(THUMBRIX_CONVERT), copy));
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(copy, arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1);
    // The drawing comes first among the arguments, and the picture after it is still converted.
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), dir.filePath("tx_good.bmp") + "\n");
    EXPECT_TRUE(err.contains(dir.filePath("drawing.svg") + ": the reader of its format cannot be loaded ("))
        << err.toStdString();
    // The reason names the path that was tried.
    EXPECT_TRUE(err.contains(dir.filePath("lib/thumbrix/readers/svg.so"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("tx_drawing.bmp")));

    // A module of another version, as an upgrade leaves it beside a program that still runs.
    const QString other = dir.filePath("lib/thumbrix/readers/svg.so");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("lib/thumbrix/readers")));
    // The file gets the name the program looks for, so only what is inside it can give it away as
    // another version's.
    ASSERT_TRUE(QFile::copy(QStringLiteral(THUMBRIX_OTHER_VERSION_SVG), other));
    process.start(copy, { "--ini", "empty.ini", "drawing.svg" });
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString otherErr = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1) << otherErr.toStdString();
    EXPECT_TRUE(otherErr.contains(dir.filePath("drawing.svg") + ": the reader of its format cannot be loaded ("
        + other + " is of another version of the program)"))
        << otherErr.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("tx_drawing.bmp")));

    // The program's own file deleted while it runs: its folder is unknown, and no folder made
    // from an empty path (one under the root) is searched.
    process.start(copy, { "--ini", "empty.ini", "--files-from", "-" });
    // The order matters: the program must have started before its file is deleted, and it then
    // waits for its list on standard input, so the drawing and its module are asked for only after
    // the deletion.
    ASSERT_TRUE(process.waitForStarted(60000));
    ASSERT_TRUE(QFile::remove(copy));
    process.write("drawing.svg\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString deletedErr = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1) << deletedErr.toStdString();
    // The reason must be the unknown folder, not a path that was searched and found empty.
    EXPECT_TRUE(deletedErr.contains(dir.filePath("drawing.svg")
        + ": the reader of its format cannot be loaded (the program's own folder cannot be found)"))
        << deletedErr.toStdString();
}

TEST(ThumbrixConvert, Version)
{
    QTemporaryDir dir;
    const ProcessRun r = convert({ "--version" }, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    // The literals join when the test is compiled, so the version compared is the one the test was
    // built with.
    EXPECT_EQ(r.out, "thumbrix-convert " THUMBRIX_VERSION "\n");
}

} // namespace
