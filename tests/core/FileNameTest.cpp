// File names are bytes: names that are not UTF-8 (Latin-1, Shift-JIS from old archives) convert
// like any other, and an output keeps the base name's own bytes.

#include "host/FileName.h"
#include "convert/Batch.h"

#include "Fixtures.h"
#include "QtPrinters.h"
#include "TestSettings.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <dirent.h>
#endif

using namespace thumbrix;
using Outcome = ConversionResult::Outcome;

namespace {

TEST(FileName, BytesComeBackExactly)
{
    // Bytes that form no valid UTF-8 are shown as a backslash, x and two capital hex digits, while
    // valid stretches around them stay readable. E3 81 is the start of a three-byte character cut
    // short, so both bytes are escaped; in the Shift-JIS row only 8E is.
    const struct {
        const char* name;
        // A hex escape in a literal takes in any hex digits that follow it, so a new row must not
        // put a digit or a letter from a to f straight after one.
        QByteArray bytes;
        const char* shown;
    } cases[] = {
        { "ASCII", "photo.jpg", "photo.jpg" },
        { "UTF-8", "\xe5\x86\x99\xe7\x9c\x9f.jpg", "写真.jpg" },
        { "four-byte UTF-8", "\xf0\x9f\x93\xb7.jpg", "\U0001F4F7.jpg" },
        { "Latin-1", "caf\xe9.bmp", "caf\\xE9.bmp" },
        { "Shift-JIS", "\x8e\xca\x90\x5e.jpg", "\\x8Eʐ^.jpg" }, // CA 90 happens to be UTF-8
        { "overlong slash", "a\xc0\xaf.jpg", "a\\xC0\\xAF.jpg" },
        { "encoded surrogate", "\xed\xa0\x80.jpg", "\\xED\\xA0\\x80.jpg" },
        { "cut-short sequence", "\xe3\x81.jpg", "\\xE3\\x81.jpg" },
        { "invalid after four-byte", "\xf0\x9f\x93\xb7\x80", "\U0001F4F7\\x80" },
        { "above U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80" },
        { "0xFF", "\xff", "\\xFF" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = host::fileNameFromBytes(c.bytes);
        EXPECT_EQ(host::fileNameToBytes(name), c.bytes);
        EXPECT_EQ(host::displayFileName(name), QString::fromUtf8(c.shown));
        EXPECT_EQ(host::isPlainFileName(name), c.bytes.isValidUtf8());
        // For valid UTF-8 the name must equal Qt's ordinary decoding, so that it compares equal to
        // the same name from elsewhere in Qt.
        if (c.bytes.isValidUtf8()) {
            EXPECT_EQ(name, QString::fromUtf8(c.bytes));
        }
    }
}

TEST(FileName, FromADropsUriList)
{
    // E9 alone is not UTF-8, so the percent escape has to come through as that one byte and not as
    // a replacement character.
    const QString latin = host::fileNameFromUrl(QUrl::fromEncoded("file:///tmp/caf%E9.bmp"));
    EXPECT_EQ(host::fileNameToBytes(latin), QByteArray("/tmp/caf\xe9.bmp"));
    const QString utf8 = host::fileNameFromUrl(QUrl::fromEncoded("file:///tmp/%E5%86%99%E7%9C%9F%20x.jpg"));
    EXPECT_EQ(utf8, QStringLiteral("/tmp/写真 x.jpg"));
    // Only local files have a name here; another scheme gives an empty string.
    EXPECT_EQ(host::fileNameFromUrl(QUrl(QStringLiteral("https://example.org/a.jpg"))), QString());
}

#ifndef Q_OS_WIN

// The names in the folder, as bytes.
QList<QByteArray> namesIn(const QString& folder)
{
    QList<QByteArray> names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened gives an empty list, which then fails the comparison with the
    // expected names.
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    // readdir promises no order, so the names are sorted, and the tests sort their expected lists
    // the same way.
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder whose files may have names of any bytes, which Qt could not remove.
class ByteNamedFolder {
public:
    // This body runs before dir_ is destroyed, so the files are unlinked by their bytes first and
    // QTemporaryDir is left with an empty folder to remove. It does not go into subfolders.
    ~ByteNamedFolder()
    {
        for (const QByteArray& name : namesIn(path()))
            ::unlink((QFile::encodeName(path()) + '/' + name).constData());
    }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// A picture written under a name of any bytes.
void writePictureAs(const QString& folder, const QByteArray& name)
{
    // Qt writes the picture under an ASCII name and rename then gives it the bytes wanted. A
    // failed ASSERT here only leaves this helper; the calling test runs on.
    const QString plain = folder + "/plain.bmp";
    ASSERT_TRUE(fixtures::writeSolid(plain, 40, 20, qRgb(10, 200, 30), "BMP"));
    ASSERT_EQ(
        ::rename(QFile::encodeName(plain).constData(), (QFile::encodeName(folder) + '/' + name).constData()),
        0);
}

TEST(FileName, NamesThatAreNotUtf8ConvertAndKeepTheirBytes)
{
    const QByteArray names[] = { "caf\xe9.bmp", "\x8e\xca\x90\x5e.bmp" };
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toHex().constData());
        ByteNamedFolder dir;
        writePictureAs(dir.path(), name);
        const QString path = host::fileNameFromBytes(QFile::encodeName(dir.path()) + '/' + name);
        Settings s = defaultSettings();
        s.commit = 1;
        std::vector<ConversionResult> results;
        // The same picture is given twice: both conversions must succeed, and the folder must end
        // up with a single output beside the source.
        runBatch(planBatch({ path, path }, s), s, 2,
            [&](std::size_t, const BatchResult& r) { results.push_back(r.result); });
        ASSERT_EQ(results.size(), 2u);
        for (const ConversionResult& r : results)
            EXPECT_EQ(r.outcome, Outcome::Converted) << describeFailure(r).toStdString();
        // The sorted order depends on the name: "caf" comes before "tx_", but 8E lies above the 74
        // of "t", so there the output comes first.
        QList<QByteArray> expected { name, "tx_" + name };
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(namesIn(dir.path()), expected);
    }
}

TEST(FileName, ConverterTakesTheArgumentsBytes)
{
    ByteNamedFolder dir;
    const QByteArray name = "caf\xe9.bmp";
    writePictureAs(dir.path(), name);
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.ini"), ""));
    // The argument is made by the shell, so that its bytes reach the program as they are.
    QProcess process;
    // The names on the command line are relative and resolve against this folder.
    process.setWorkingDirectory(dir.path());
    // The converter's path is the shell's $0, and exec puts the converter in the shell's place, so
    // the exit code read below is its own. Octal 351 is the byte E9; the second picture's name is
    // "missing", a space, that byte and ".jpg".
    process.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"),
            QStringLiteral("exec \"$0\" --ini empty.ini \"$(printf 'caf\\351.bmp')\" missing\\ \"$(printf "
                           "'\\351').jpg\""),
            QStringLiteral(THUMBRIX_CONVERT) });
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray out = process.readAllStandardOutput();
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // One missing picture makes the exit code 1, yet the other is still converted and its output
    // path printed. That path is compared as bytes, since decoding it as text would lose the E9.
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(out, QFile::encodeName(dir.path()) + "/tx_" + name + "\n");
    QList<QByteArray> expected { name, "empty.ini", "tx_" + name };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir.path()), expected);
    // The missing file is named readably, and only it is said not to exist.
    EXPECT_TRUE(err.contains(QStringLiteral("missing \\xE9.jpg: the file does not exist")))
        << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("caf"))) << err.toStdString();
}

#endif

} // namespace
