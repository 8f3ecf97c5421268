/*
 * Checks how IniText finds a value in the bytes of an INI file, and how it changes one while
 * leaving the rest alone. Each case builds an IniText from bytes, then calls value, or setValue
 * followed by bytes, and compares the outcome exactly. The written bytes are also read back
 * through a new IniText, so a file that looks right but would be taken for another encoding fails
 * too. The last test makes no change and expects the very bytes it put in.
 */
#include "settings/IniText.h"

#include "EncodedText.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>

using encoded::hex;
using encoded::utf16;
using thumbrix::IniText;

namespace {

struct ReadCase {
    const char* name;
    QByteArray file;
    const char* section;
    const char* key;
    // std::nullopt means that the key was not found, while an empty string means that it is there
    // with nothing behind the '='.
    std::optional<QString> expected;
};

// Blanks are dropped around section and key names but kept in values, so everything after the
// first '=' up to the line end counts. When a key occurs twice, the earlier line wins, even across
// two sections whose names differ only in letter case.
TEST(IniText, ReadsValues)
{
    const ReadCase cases[] = {
        { "plain", "[A]\nk=v\n", "A", "k", QStringLiteral("v") },
        { "names ignore letter case", "[pictureSETTING]\nwIDTH=64\n", "PictureSetting", "Width",
            QStringLiteral("64") },
        { "blanks around the name", "  [ A ]  \n  k  =v\n", "A", "k", QStringLiteral("v") },
        { "value keeps its blanks", "[A]\nk=  v w  \n", "A", "k", QStringLiteral("  v w  ") },
        { "value keeps quotes and later '='", "[A]\nk=\"a=b\";c\n", "A", "k", QStringLiteral("\"a=b\";c") },
        { "present but empty", "[A]\nk=\n", "A", "k", QString() },
        { "missing key", "[A]\nj=1\n", "A", "k", std::nullopt },
        { "missing section", "[B]\nk=1\n", "A", "k", std::nullopt },
        { "key before any section", "k=1\n[A]\n", "A", "k", std::nullopt },
        { "key of another section", "[A]\n[B]\nk=1\n", "A", "k", std::nullopt },
        { "comment is no key", "[A]\n;k=1\n", "A", "k", std::nullopt },
        { "first of two wins", "[A]\nk=1\nk=2\n[a]\nk=3\n", "A", "k", QStringLiteral("1") },
        { "later section of the same name", "[A]\n[B]\n[a]\nk=3\n", "A", "k", QStringLiteral("3") },
        { "CRLF line ends", "[A]\r\nk=v\r\n", "A", "k", QStringLiteral("v") },
        { "no final line end", "[A]\nk=v", "A", "k", QStringLiteral("v") },
        { "byte order mark", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", QStringLiteral("v") },
        { "UTF-8 text", "[A]\nk=\xE5\x86\x99\xE7\x9C\x9F\n", "A", "k", QStringLiteral("写真") },
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IniText(c.file).value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.expected);
    }
}

TEST(IniText, ReadsEachFileInItsOwnEncoding)
{
    // Splitting the raw bytes into lines, rather than the decoded text, would end the value in the
    // middle of a character.
    const QString units = QStringLiteral(u"\u3D0A\u0A0D=x"); // bytes 0A 3D 0D 0A, or 3D 0A 0A 0D
    // In Shift-JIS the second byte of a pair can equal an ASCII sign: 83 5D holds a ']' and must
    // not close the section name early. The UTF-8 case is six bytes that also form three valid
    // Shift-JIS pairs, so UTF-8 has to be tried first.
    const ReadCase cases[] = {
        { "Shift-JIS", "; \x8E\xCA\x90\x5E\r\n[A]\r\nk=\x8E\xCA\x90\x5E_\r\n", "A", "k",
            QStringLiteral("写真_") },
        { "Shift-JIS pairs whose second byte is '[', ']' or a backslash",
            "[\x83\x5D]\nk=C:\\\x83\x5C\x81\x5B\x83\x58\\\n", "ゾ", "k", QStringLiteral("C:\\ソース\\") },
        { "Shift-JIS as code page 932", "[A]\nk=\x87\x40\x81\x60\x5C~\n", "A", "k",
            QStringLiteral("①～\\~") },
        { "valid UTF-8 is UTF-8, though it could be Shift-JIS", "[A]\nk=\xE3\x81\x82\xE3\x81\x84\n", "A", "k",
            QStringLiteral("あい") },
        { "UTF-16LE", utf16(QStringLiteral("[A]\r\nk=写真\r\n")), "A", "k", QStringLiteral("写真") },
        { "UTF-16BE", utf16(QStringLiteral("[A]\r\nk=写真\r\n"), false), "A", "k", QStringLiteral("写真") },
        { "UTF-16LE units with the bytes of LF, CR and '='", utf16("[A]\r\nk=" + units + "\r\nj=1"), "A", "k",
            units },
        { "UTF-16BE units with the bytes of LF, CR and '='", utf16("[A]\nk=" + units + "\nj=1", false), "A",
            "k", units },
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Section and key are given as UTF-8 in every case, whatever the file's encoding, so names
        // are compared as text and not as bytes.
        EXPECT_EQ(IniText(c.file).value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.expected);
    }
}

struct WriteCase {
    const char* name;
    QByteArray before;
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;
};

// A replaced line is written anew as key=value with the caller's spelling of the key, so "K = old"
// becomes "k=new", while the section line keeps its own spelling. A new key goes before the blank
// lines that end its section. New lines take the file's line end, and an empty file gets LF.
TEST(IniText, WritesInPlaceAndKeepsOtherLines)
{
    const WriteCase cases[] = {
        { "new file", "", "A", "k", "v", "[A]\nk=v\n" },
        { "replace where it stands", "; c\n[A]\nj=1\nK = old\nl=2\n", "A", "k", "new",
            "; c\n[A]\nj=1\nk=new\nl=2\n" },
        { "append behind the section's last line", "[A]\nj=1\n\n[B]\nx=2\n", "A", "k", "v",
            "[A]\nj=1\nk=v\n\n[B]\nx=2\n" },
        { "append a missing section", "[B]\nx=2\n", "A", "k", "v", "[B]\nx=2\n[A]\nk=v\n" },
        { "file without final line end", "[B]\nx=2", "A", "k", "v", "[B]\nx=2\n[A]\nk=v\n" },
        { "CRLF file stays CRLF", "[A]\r\nj=1\r\n", "A", "k", "v", "[A]\r\nj=1\r\nk=v\r\n" },
        { "CRLF file, replace", "[A]\r\nk=1\r\n;x\r\n", "a", "K", "2", "[A]\r\nK=2\r\n;x\r\n" },
        { "line breaks in a value become blanks", "", "A", "k", "a\r\nb", "[A]\nk=a  b\n" },
        { "blanks are written as they are", "", "A", "k", "  v  ", "[A]\nk=  v  \n" },
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        IniText text(c.before);
        text.setValue(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.value));
        EXPECT_EQ(text.bytes(), c.after);
        // CR and LF each become one blank, so "a\r\nb" reads back with two blanks. Written
        // unchanged, the break would start a new line and "b" would be lost from the value.
        EXPECT_EQ(IniText(text.bytes()).value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)),
            QString::fromUtf8(c.value).replace(u'\r', u' ').replace(u'\n', u' '));
    }
}

struct EncodedWriteCase {
    const char* name;
    QByteArray before;
    const char* section;
    const char* key;
    QString value;
    QByteArray after;
};

// The encoding is kept unless the result could not be read back. In the last case the bytes 8E CA
// are all that stops the file from being valid UTF-8; once "x" replaces them, the value of j would
// read as あい instead of 縺ゅ＞, so the file moves to UTF-16LE. A character that Shift-JIS lacks, such
// as é, forces the same move, and lines that were not edited are converted along with the rest.
TEST(IniText, WritesInTheFilesOwnEncoding)
{
    // A hex escape takes in each hex digit that follows it, so text behind one must not begin with
    // 0 to 9 or a to f. In the odd-length case the stray byte becomes U+FFFD, since keeping it
    // would shift all later code units by one byte.
    const EncodedWriteCase cases[] = {
        { "Shift-JIS, replace", "[A]\r\nk=1\r\n; \x8E\xCA\r\n", "A", "k", QStringLiteral("新_"),
            "[A]\r\nk=\x90\x56_\r\n; \x8E\xCA\r\n" },
        { "Shift-JIS, append", "[A]\r\nj=\x8E\xCA\r\n", "A", "k", QStringLiteral("真"),
            "[A]\r\nj=\x8E\xCA\r\nk=\x90\x5E\r\n" },
        { "UTF-16LE, append a section", utf16(QStringLiteral("[A]\r\nj=1\r\n")), "B", "k",
            QStringLiteral("写真"), utf16(QStringLiteral("[A]\r\nj=1\r\n[B]\r\nk=写真\r\n")) },
        { "UTF-16BE, replace", utf16(QStringLiteral("[A]\nk=1\n;x\n"), false), "A", "k", QStringLiteral("写"),
            utf16(QStringLiteral("[A]\nk=写\n;x\n"), false) },
        { "UTF-16LE of an odd length: the new line starts on a whole code unit",
            utf16(QStringLiteral("[A]\r\nj=1")) + "x", "A", "k", QStringLiteral("v"),
            utf16(QStringLiteral(u"[A]\r\nj=1\xFFFD\r\nk=v\r\n")) },
        { "UTF-8 with its mark", "\xEF\xBB\xBF[A]\nk=1\n", "A", "k", QStringLiteral("写"),
            "\xEF\xBB\xBF[A]\nk=\xE5\x86\x99\n" },
        { "an unchanged value keeps its bytes, though another spelling reads the same", "[a]\nK=\xEE\xF9\n",
            "A", "k", QStringLiteral("￢"), "[a]\nk=\xEE\xF9\n" },
        { "a value Shift-JIS cannot hold turns the whole file into UTF-16LE",
            "; \x8E\xCA\x90\x5E\r\n[A]\r\nk=1\r\nj=\x87\x40", "A", "k", QStringLiteral("Café"),
            utf16(QStringLiteral("; 写真\r\n[A]\r\nk=Café\r\nj=①")) },
        { "Shift-JIS that would read as UTF-8 once written turns into UTF-16LE",
            "[A]\nk=\x8E\xCA\n[B]\nj=\xE3\x81\x82\xE3\x81\x84\n", "A", "k", QStringLiteral("x"),
            utf16(QStringLiteral("[A]\nk=x\n[B]\nj=縺ゅ＞\n")) },
    };
    for (const EncodedWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        IniText text(c.before);
        text.setValue(QString::fromUtf8(c.section), QString::fromUtf8(c.key), c.value);
        // Compared as hex, so that a failure shows the differing bytes even where they are no
        // printable text.
        EXPECT_EQ(hex(text.bytes()), hex(c.after));
        // Matching bytes are not enough: the new file must also be recognised in the encoding it
        // was written in.
        EXPECT_EQ(
            IniText(text.bytes()).value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.value);
    }
}

// Bytes that do not decode cannot be won back from the text, so an unedited file has to return
// what it was given and not a new encoding of it. The lone surrogate and the odd last byte would
// otherwise come back as something else.
TEST(IniText, UntouchedFileRoundTripsByteForByte)
{
    // The first file also holds lines that a rewrite might tidy away: a stray line, a '#' line,
    // blanks around '=', a leading zero and a missing final line end.
    const QByteArray files[] = {
        "\xEF\xBB\xBF; hand-edited\r\n\r\n[Other]\r\nfoo = bar ; not a comment\r\n"
        "[pictureSETTING]\r\nWIDTH=064\r\n  # hash comment\r\nstray line\r\nlast=\xE5\x86\x99",
        // Shift-JIS with bytes that are no text: a first byte without its second, unused codes.
        "[A]\r\nk=\x81\r\nj=\x81=\xA0\x80\xFD\xFF\n\x82",
        // UTF-16 with a lone surrogate and an odd byte at the end.
        utf16(QStringLiteral(u"[A]\r\nk=\xD800\r\n")) + "x",
    };
    for (const QByteArray& file : files) {
        SCOPED_TRACE(hex(file).toStdString());
        EXPECT_EQ(hex(IniText(file).bytes()), hex(file));
    }
}

} // namespace
