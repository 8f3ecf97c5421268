#include "host/IniText.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>

using thumbrix::host::IniText;

namespace {

struct ReadCase {
    const char* name;
    QByteArray file;
    const char* section;
    const char* key;
    std::optional<QString> expected;
};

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

struct WriteCase {
    const char* name;
    QByteArray before;
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;
};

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
        EXPECT_EQ(IniText(text.bytes()).value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)),
            QString::fromUtf8(c.value).replace(u'\r', u' ').replace(u'\n', u' '));
    }
}

TEST(IniText, UntouchedFileRoundTripsByteForByte)
{
    const QByteArray odd
        = "\xEF\xBB\xBF; hand-edited\r\n\r\n[Other]\r\nfoo = bar ; not a comment\r\n"
          "[pictureSETTING]\r\nWIDTH=064\r\n  # hash comment\r\nstray line\r\nlast=\xE5\x86\x99";
    EXPECT_EQ(IniText(odd).bytes(), odd);
}

} // namespace
