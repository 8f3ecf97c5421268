/*
 * Checks how an output path is made from a source path and the settings, mostly through tables of
 * cases. The source is cut into folder, base name and extension, the prefix and suffix are
 * expanded, and the pieces are joined with the extension of the output format. The tests take
 * these steps together first, then the refusal of unusable prefixes and suffixes, the tokens and
 * the cutting on their own. Time comes from a clock passed in, and the separator is an argument
 * where paths are cut or joined, so those results do not depend on the day or the platform.
 */
#include "convert/NameTokens.h"
#include "convert/OutputName.h"
#include "convert/SourcePath.h"

#include "QtPrinters.h"
#include "TestSettings.h"

#include <gtest/gtest.h>

using namespace thumbrix;

namespace {

// Month, day, hour, minute and second are all below ten, so a missing leading zero shows; month
// and day differ, so exchanging them shows too.
const QDateTime kFixedNow(QDate(2024, 3, 5), QTime(9, 7, 3));

host::Clock fixedClock()
{
    return [] { return kFixedNow; };
}

// One source path with the one output path it must give. Each case starts from fresh default
// settings, which adjust then changes.
struct NamingCase {
    const char* name;
    const char* source; // written with backslashes
    const char* expected; // empty: the path is not converted
    // A plain function pointer: the lambdas in the table may not capture anything. It is called
    // without a check, so a case that changes nothing names none instead of null.
    void (*adjust)(Settings&);
};

void none(Settings&) { }

const NamingCase kNamingCases[] = {
    { "prefix lowercased, base keeps case, extension accepted", R"(C:\Photos\Beach.JPG)",
        R"(C:\Photos\tx_Beach.bmp)", none },
    { "date prefix in capitals and time suffix", R"(C:\Photos\Beach.JPG)",
        R"(C:\Photos\240305_Beach_09-07.bmp)",
        [](Settings& s) {
            // A token brings no underscore of its own, yet one appears between it and the base
            // name: "$DATE" gives "240305_" in front and "$time1" gives "_09-07" behind. Plain
            // text is joined as written.
            s.prefix = "$DATE";
            s.suffix = "$time1";
        } },
    { "datetime on both sides", R"(C:\Photos\Beach.JPG)", R"(C:\Photos\240305-0907_Beach_240305-0907.bmp)",
        [](Settings& s) {
            s.prefix = "$datetime";
            s.suffix = "$datetime";
        } },
    { "empty prefix, width suffix", R"(C:\Photos\Beach.JPG)", R"(C:\Photos\Beach_120.bmp)",
        [](Settings& s) {
            // An empty prefix adds no underscore either, so the name begins with the base name
            // itself.
            s.prefix = "";
            s.suffix = "$sizew";
            s.width = 120;
        } },
    { "size tokens", R"(C:\Photos\Beach.JPG)", R"(C:\Photos\120_Beach_90.bmp)",
        [](Settings& s) {
            s.prefix = "$sizew";
            s.suffix = "$sizeh";
            s.width = 120;
            s.height = 90;
        } },
    { "no token: used as it is", R"(C:\Photos\Beach.JPG)", R"(C:\Photos\$date_Beach.bmp)",
        [](Settings& s) { s.prefix = "$date_"; } },
    { "destination folder", R"(C:\Photos\Beach.JPG)", R"(D:\Out\tx_Beach.bmp)",
        [](Settings& s) {
            s.sameFolder = 1;
            s.folderName = R"(D:\Out)";
        } },
    { "destination folder with its separator gets another", R"(C:\Photos\Beach.JPG)",
        R"(C:\Tools\\tx_Beach.bmp)",
        [](Settings& s) {
            s.sameFolder = 1;
            s.folderName = R"(C:\Tools\)";
        } },
    { "empty destination folder", R"(C:\Photos\Beach.JPG)", R"(\tx_Beach.bmp)",
        [](Settings& s) {
            // The separator is added to an empty folder too, which leaves the path starting with
            // it.
            s.sameFolder = 1;
            s.folderName = "";
        } },
    { "SameFolder -1 writes beside the source", R"(C:\Photos\Beach.JPG)", R"(C:\Photos\tx_Beach.bmp)",
        [](Settings& s) {
            // Not zero, yet the folder set here is ignored: a mere test for non-zero would write
            // to it.
            s.sameFolder = -1;
            s.folderName = R"(D:\Out)";
        } },
    { "last dot splits", R"(C:\Photos\archive.tar.bmp)", R"(C:\Photos\tx_archive.tar.bmp)", none },
    { "empty base name", R"(C:\Photos\.bmp)", R"(C:\Photos\tx_.bmp)", none },
    { "mixed-case jpeg", R"(C:\Photos\pic.Jpeg)", R"(C:\Photos\tx_pic.bmp)", none },
    { "ico", R"(C:\Photos\app.ico)", R"(C:\Photos\tx_app.bmp)", none },
    { "png", R"(C:\Photos\shot.png)", R"(C:\Photos\tx_shot.bmp)", none },
    { "upper-case tiff", R"(C:\Scans\page.TIFF)", R"(C:\Scans\tx_page.bmp)", none },
    { "mixed-case heic", R"(C:\Phone\IMG_1.Heic)", R"(C:\Phone\tx_IMG_1.bmp)", none },
    { "output is the source", R"(C:\Photos\Beach.bmp)", R"(C:\Photos\Beach.bmp)",
        [](Settings& s) { s.prefix = ""; } },
    { "Japanese names", R"(C:\写真\写真.JPG)", R"(C:\写真\tx_写真.bmp)", none },
    { "Unicode-aware lowercasing", R"(C:\Photos\Beach.JPG)", R"(C:\Photos\äö_Beach.bmp)",
        [](Settings& s) { s.prefix = "ÄÖ_"; } },
    { "png output", R"(C:\Photos\Beach.JPG)", R"(C:\Photos\tx_Beach.png)",
        [](Settings& s) { s.format = "png"; } },
    { "jpg output, named by either word in any case", R"(C:\Photos\Beach.JPG)", R"(C:\Photos\tx_Beach.jpg)",
        [](Settings& s) { s.format = " JPEG "; } },
    { "webp output with a suffix", R"(C:\Photos\Beach.JPG)", R"(C:\Photos\tx_Beach_120.webp)",
        [](Settings& s) {
            // The format is matched without regard to case, and the extension comes out in lower
            // case.
            s.format = "WebP";
            s.suffix = "$sizew";
            s.width = 120;
        } },
    { "ico output into a folder", R"(C:\Photos\app.png)", R"(D:\Icons\app.ico)",
        [](Settings& s) {
            s.format = "ico";
            s.prefix = "";
            s.sameFolder = 1;
            s.folderName = R"(D:\Icons)";
        } },
    { "png output is its own source", R"(C:\Photos\shot.png)", R"(C:\Photos\shot.png)",
        [](Settings& s) {
            // The result equals the source path, and it is returned like any other instead of as
            // no path.
            s.format = "png";
            s.prefix = "";
        } },
    { "an unknown format is bmp", R"(C:\Photos\Beach.JPG)", R"(C:\Photos\tx_Beach.bmp)",
        [](Settings& s) { s.format = "gif"; } },
    { "an empty format is bmp", R"(C:\Photos\Beach.JPG)", R"(C:\Photos\tx_Beach.bmp)",
        [](Settings& s) { s.format = ""; } },
    { "no dot", R"(C:\Photos\README)", "", none },
    { "dot in the folder only", R"(C:\My.Pictures\notes)", "", none },
    { "another extension", R"(C:\Photos\clip.txt)", "", none },
    { "an extension that only begins like one taken", R"(C:\Photos\clip.pngx)", "", none },
    { "no separator", "Beach.jpg", "", none },
    { "ends with a separator", R"(C:\Photos\)", "", none },
};

// The cases are written with backslashes; each runs with both separators.
QString withSeparator(const char* text, QChar separator)
{
    // Every backslash is replaced, so the table cannot hold one that is meant as an ordinary
    // character.
    return QString::fromUtf8(text).replace(u'\\', separator);
}

TEST(OutputName, CasesWithEitherSeparator)
{
    for (const QChar separator : { QChar(u'\\'), QChar(u'/') }) {
        for (const NamingCase& c : kNamingCases) {
            SCOPED_TRACE(std::string(c.name) + " with " + QString(separator).toStdString());
            Settings s = defaultSettings();
            c.adjust(s);
            // Has to follow adjust, which may set the folder. The prefix and suffix are left as
            // the case wrote them.
            s.folderName.replace(u'\\', separator);
            const auto output = outputPathFor(withSeparator(c.source, separator), s, fixedClock(), separator);
            if (*c.expected == '\0') {
                EXPECT_FALSE(output.has_value());
            } else {
                ASSERT_TRUE(output.has_value());
                EXPECT_EQ(*output, withSeparator(c.expected, separator));
            }
        }
    }
}

TEST(OutputName, NamePartsThatCanMakeNoFileNameAreRefused)
{
#ifdef Q_OS_WIN
    const bool backslashSeparates = true;
#else
    // Elsewhere a backslash is an ordinary character in a file name, so the last case expects it
    // to be taken.
    const bool backslashSeparates = false;
#endif
    const struct {
        const char* name;
        // Strings with a length of their own: a NUL would end a C string, and the cases that hold
        // one would lose it.
        QString prefix, suffix;
        const char* reason; // empty: taken
    } cases[] = {
        { "a token and plain text", "$date", "_small", "" },
        { "other characters stay as they are", "a:b*?<>|. ", "\x01\t~", "" },
        { "two folders up", "../../", "", "the prefix \"../../\" holds the folder separator \"/\"" },
        { "a folder in the suffix", "", "/x", "the suffix \"/x\" holds the folder separator \"/\"" },
        { "a NUL at the end", QString(QChar(u'\0')), "", "the prefix holds a NUL" },
        { "a NUL within", "", QString::fromUtf8("a\0b", 3), "the suffix holds a NUL" },
        { "a backslash", "a\\", "",
            backslashSeparates ? "the prefix \"a\\\" holds the folder separator" : "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = defaultSettings();
        s.prefix = c.prefix;
        s.suffix = c.suffix;
        const auto refused = refusedNameParts(s);
        ASSERT_EQ(refused.has_value(), *c.reason != '\0');
        if (refused) {
            // Only the beginning is compared, so a reason in the table may stop before the end of
            // the message.
            EXPECT_TRUE(refused->startsWith(QString::fromUtf8(c.reason))) << refused->toStdString();
        }
    }
}

TEST(NameTokens, AllThirteenAgainstAFixedClock)
{
    const struct {
        const char* token;
        const char* expansion;
    } cases[] = {
        { "$date", "240305" },
        { "$date1", "24.03.05" },
        { "$date2", "24-03-05" },
        { "$date3", "20240305" },
        { "$date4", "2024.03.05" },
        { "$date5", "2024-03-05" },
        { "$time", "09-07-03" },
        { "$time1", "09-07" },
        { "$time2", "09.07.03" },
        { "$time3", "09.07" },
        { "$datetime", "240305-0907" },
        { "$sizew", "120" },
        { "$sizeh", "90" },
    };
    // Counts the calls of the clock over the whole table, to show which tokens ask for the time.
    int reads = 0;
    const NameContext context { [&reads] {
                                   ++reads;
                                   return kFixedNow;
                               },
        120, 90 };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        // Starts out as the opposite of what is expected, so that expandNamePart has to set it;
        // the plain texts below start from true for the same reason.
        bool joined = false;
        EXPECT_EQ(expandNamePart(QString::fromUtf8(c.token).toUpper(), context, joined), c.expansion);
        EXPECT_TRUE(joined);
    }
    // Six date tokens, four time tokens and "$datetime"; the two size tokens do not read the
    // clock.
    EXPECT_EQ(reads, 11); // once per date or time token

    bool joined = true;
    EXPECT_EQ(expandNamePart("Tx_", context, joined), "tx_");
    EXPECT_FALSE(joined);
    // A token counts only when it is the whole part: one trailing space makes it plain text, which
    // is lowercased but not expanded.
    EXPECT_EQ(expandNamePart("$date ", context, joined), "$date ");
    EXPECT_FALSE(joined);

    // Late in the evening, and a year whose last two digits start with 0.
    const NameContext evening { [] { return QDateTime(QDate(2009, 12, 31), QTime(23, 59, 58)); }, -5, 0 };
    EXPECT_EQ(expandNamePart("$datetime", evening, joined), "091231-2359");
    EXPECT_EQ(expandNamePart("$time", evening, joined), "23-59-58");
    // The width is written as it stands, with its sign and without being limited to a usable size.
    EXPECT_EQ(expandNamePart("$sizew", evening, joined), "-5");
}

TEST(SourcePath, CutAtTheLastSeparatorAndTheLastDot)
{
    const struct {
        const char* path;
        // Keeps its closing separator, or both of a doubled one, so that folder and file name put
        // together give the path back.
        const char* folder; // null: not cut
        const char* fileName;
        const char* baseName;
        // The only piece that changes case: "E" becomes "e". It may be empty, as in "b.", where a
        // dot with nothing after it still cuts.
        const char* extension;
    } cases[] = {
        { R"(C:\a.b\c.d.E)", R"(C:\a.b\)", "c.d.E", "c.d", "e" },
        { R"(\.BMP)", R"(\)", ".BMP", "", "bmp" },
        { R"(C:\a\b.)", R"(C:\a\)", "b.", "b", "" },
        { R"(C:\a\\b.c)", R"(C:\a\\)", "b.c", "b", "c" },
        { "b.c", nullptr, "", "", "" },
        { R"(C:\a.b\c)", nullptr, "", "", "" },
        { R"(C:\a\)", nullptr, "", "", "" },
        { "", nullptr, "", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto pieces = splitSourcePath(QString::fromUtf8(c.path), u'\\');
        ASSERT_EQ(pieces.has_value(), c.folder != nullptr);
        // Nothing is left to compare, and the null folder of such a case must not reach the lines
        // below.
        if (!pieces)
            continue;
        EXPECT_EQ(pieces->folder, QString::fromUtf8(c.folder));
        EXPECT_EQ(pieces->fileName, QString::fromUtf8(c.fileName));
        EXPECT_EQ(pieces->baseName, QString::fromUtf8(c.baseName));
        EXPECT_EQ(pieces->extension, QString::fromUtf8(c.extension));
    }
}

} // namespace
