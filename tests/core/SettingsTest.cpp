/*
 * Checks that settings survive the way from file to memory and back, byte for byte where nothing
 * changed. Loading fills a Settings and its iniPath, which saving then uses, so the tests load
 * first, change fields, save, and compare both the bytes of the file and a second load. Saving
 * works on the file that is there: it replaces values, adds missing keys to their sections and
 * keeps foreign lines, the line ends and, where it can, the encoding. The last tests cover the
 * parsers and text helpers on their own.
 */
#include "settings/Settings.h"
#include "settings/IconSizes.h"
#include "host/FileName.h"
#include "settings/IniNumber.h"
#include "settings/TextUtil.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "EncodedText.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

using namespace thumbrix;

namespace {

// Uses EXPECT because the ASSERT macros return without a value and so do not compile in a function
// that returns one. If the file cannot be opened the test fails and goes on with empty bytes.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Replaces the whole content, since opening with WriteOnly truncates. The bytes are on disk when
// the function returns, because the destructor of QFile closes the file. A failed ASSERT leaves
// only this function, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Start-up: load, then write straight back.
Settings startUp(const QString& folder)
{
    Settings s;
    loadSettings(s, folder);
    // The result is dropped here; a save that failed shows up when the caller compares the file.
    saveSettings(s);
    return s;
}

TEST(Settings, FirstStartWritesTheWholeFile)
{
    QTemporaryDir dir;
    const QString folder = QDir::toNativeSeparators(dir.path());
    const Settings s = startUp(folder);

    EXPECT_EQ(s.iniPath, folder + QDir::separator() + "Thumbrix.ini");
    // FolderName is the program's folder with a separator at its end. Format, Quality and
    // IconSizes are missing on purpose: at their defaults they are not added to a file that lacks
    // them.
    const QByteArray expected = "[PictureSetting]\nStretch=0\nWidth=64\nHeight=64\n"
                                "[SaveFileSetting]\nPrefix=Tx_\nSuffix=\nSameFolder=0\nFolderName="
        + folder.toUtf8() + QDir::separator().toLatin1() + "\n[SupplementSetting]\nCommit=0\nRate=40\n";
    EXPECT_EQ(readFile(s.iniPath), expected);
}

TEST(Settings, ExecutableAtTheRoot)
{
    QTemporaryDir dir;
    Settings s;
    // The third argument is the program's folder, from which the default output folder is made:
    // "/app" gives "/app/", but "/" must stay "/" and not become "//".
    loadSettingsFrom(s, dir.filePath("Thumbrix.ini"), QStringLiteral("/"));
    EXPECT_EQ(s.folderName, "/");
    // The separator is passed in, so paths in the Windows form can be checked on every platform.
    EXPECT_EQ(withTrailingSeparator(QStringLiteral("C:\\"), u'\\') + "Thumbrix.ini", "C:\\Thumbrix.ini");
    EXPECT_EQ(withTrailingSeparator(QStringLiteral("C:\\"), u'\\'), "C:\\");
}

// One hand-edited file and what must become of it. check is a plain function pointer, so its
// lambdas can capture nothing and must compare with constants.
struct HandEdited {
    const char* name;
    QByteArray before;
    QByteArray after; // what start-up leaves in the file
    void (*check)(const Settings&);
};

TEST(Settings, HandEditedFiles)
{
    // Every key in the form in which it is written back, so a case that changes one line shows the
    // effect of that line alone. The folder /out/ differs from the default /app/, so a value read
    // from the file cannot be mistaken for the default. The cases copy the array first because
    // replace changes it in place.
    const QByteArray full
        = "[PictureSetting]\nStretch=0\nWidth=64\nHeight=64\n[SaveFileSetting]\nPrefix=Tx_\n"
          "Suffix=\nSameFolder=0\nFolderName=/out/\n[SupplementSetting]\nCommit=0\nRate=40\n";
    const HandEdited cases[] = {
        { "present but empty prefix stays empty", "[SaveFileSetting]\nPrefix=\n",
            "[SaveFileSetting]\nPrefix=\nSuffix=\nSameFolder=0\nFolderName=/app/\n"
            "[PictureSetting]\nStretch=0\nWidth=64\nHeight=64\n[SupplementSetting]\nCommit=0\nRate=40\n",
            [](const Settings& s) { EXPECT_EQ(s.prefix, ""); } },
        { "missing Rate is added and nothing else changes",
            QByteArray(full).replace("Rate=40\n", "").replace("Width=64", "Width=120"),
            QByteArray(full).replace("Width=64", "Width=120"),
            [](const Settings& s) {
                // The added Rate ends up where it stood before, behind Commit in its own section.
                EXPECT_EQ(s.rate, 40);
                EXPECT_EQ(s.width, 120);
            } },
        { "-1 for Commit and SameFolder",
            QByteArray(full).replace("Commit=0", "Commit=-1").replace("SameFolder=0", "SameFolder=-1"),
            QByteArray(full).replace("Commit=0", "Commit=-1").replace("SameFolder=0", "SameFolder=-1"),
            [](const Settings& s) {
                // The -1 is kept and not turned into 1, or the save would change the line.
                EXPECT_EQ(s.commit, -1);
                EXPECT_EQ(s.sameFolder, -1);
            } },
        { "064 is written back as 64", QByteArray(full).replace("Width=64", "Width=064"), full,
            [](const Settings& s) { EXPECT_EQ(s.width, 64); } },
        { "numbers that are no numbers fall back to their defaults",
            QByteArray(full)
                .replace("Width=64", "Width=abc")
                .replace("Rate=40", "Rate=")
                .replace("Height=64", "Height=1e3")
                .replace("Commit=0", "Commit=40000")
                .replace("Stretch=0", "Stretch=2147483648"),
            full,
            [](const Settings& s) {
                // Each value fails for its own reason: letters, an empty text, an exponent, 40000
                // beyond the 16-bit limit of 32767, and 2147483648, one past the largest 32-bit
                // number. The save then writes the defaults over them.
                EXPECT_EQ(s.width, 64);
                EXPECT_EQ(s.height, 64);
                EXPECT_EQ(s.rate, 40);
                EXPECT_EQ(s.commit, 0);
                EXPECT_EQ(s.stretch, 0);
            } },
        { "lenient numbers: blanks, and fractions to the even neighbour",
            QByteArray(full)
                .replace("Width=64", "Width= 12 ")
                .replace("Height=64", "Height=12.5")
                .replace("Rate=40", "Rate=13.5")
                .replace("SameFolder=0", "SameFolder=-32768"),
            QByteArray(full)
                .replace("Width=64", "Width=12")
                .replace("Height=64", "Height=12")
                .replace("Rate=40", "Rate=14")
                .replace("SameFolder=0", "SameFolder=-32768"),
            [](const Settings& s) {
                // Halves go to the even neighbour, so 12.5 becomes 12 and 13.5 becomes 14. The
                // file receives the rounded numbers without the blanks, and -32768, the lowest
                // 16-bit value, passes unchanged.
                EXPECT_EQ(s.width, 12);
                EXPECT_EQ(s.height, 12);
                EXPECT_EQ(s.rate, 14);
            } },
        { "the output format's keys are read as stored and written back so",
            QByteArray(full).replace(
                "FolderName=/out/\n", "FolderName=/out/\nFormat=PNG\nQuality=75\nIconSizes=16, 32\n"),
            QByteArray(full).replace(
                "FolderName=/out/\n", "FolderName=/out/\nFormat=PNG\nQuality=75\nIconSizes=16, 32\n"),
            [](const Settings& s) {
                // The list of sizes is kept as text, with its blank, and is not rebuilt from
                // parsed numbers.
                EXPECT_EQ(s.format, "PNG");
                EXPECT_EQ(s.quality, 75);
                EXPECT_EQ(s.iconSizes, "16, 32");
            } },
        { "a default format already in the file stays; a quality that is no number is 90",
            QByteArray(full).replace("Rate=40\n", "Rate=40\n[SaveFileSetting]\nFormat=bmp\nQuality=best\n"),
            QByteArray(full).replace("Rate=40\n", "Rate=40\n[SaveFileSetting]\nFormat=bmp\nQuality=90\n"),
            [](const Settings& s) {
                // The keys stand in a second section of the same name at the end of the file and
                // are found there too. The quality is corrected in that place, and the empty
                // IconSizes is not added.
                EXPECT_EQ(s.format, "bmp");
                EXPECT_EQ(s.quality, 90);
                EXPECT_EQ(s.iconSizes, "");
            } },
        { "comments, unknown sections, odd letter case and CRLF keep every other line",
            "; my settings\r\n[Extra]\r\nfoo = bar\r\n\r\n[picturesetting]\r\nwidth=100\r\n; keep "
            "me\r\n[SAVEFILESETTING]\r\n"
            "prefix=a b \r\n",
            "; my settings\r\n[Extra]\r\nfoo = "
            "bar\r\n\r\n[picturesetting]\r\nWidth=100\r\nStretch=0\r\nHeight=64\r\n; keep me\r\n"
            "[SAVEFILESETTING]\r\nPrefix=a b \r\nSuffix=\r\nSameFolder=0\r\nFolderName=/app/\r\n"
            "[SupplementSetting]\r\nCommit=0\r\nRate=40\r\n",
            [](const Settings& s) {
                // Keys and sections match in any letter case. The keys are rewritten in their
                // standard spelling while the section headers keep theirs. Missing keys go behind
                // the last key of the section, ahead of the comment that follows it, and take the
                // CRLF of the file.
                EXPECT_EQ(s.width, 100);
                // Blanks at the end belong to a text value, although they are dropped around
                // numbers.
                EXPECT_EQ(s.prefix, "a b ");
            } },
    };
    for (const HandEdited& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString ini = dir.filePath("Thumbrix.ini");
        writeFile(ini, c.before);
        Settings s;
        loadSettingsFrom(s, ini, QStringLiteral("/app"));
        // Runs before the save, so it sees the values as they were loaded.
        c.check(s);
        EXPECT_EQ(saveSettings(s), std::nullopt);
        EXPECT_EQ(readFile(ini), c.after);
        // A second load from the rewritten file must give equal settings: putting values into
        // their standard form may not change what they mean.
        Settings again;
        loadSettingsFrom(again, ini, QStringLiteral("/app"));
        EXPECT_EQ(again, s);
    }
}

// A file that never had the output format's keys gets them once a format other than the
// default is chosen, behind the other keys of their section.
TEST(Settings, AChosenFormatIsAddedToItsSection)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("Thumbrix.ini");
    const QByteArray before = "[SaveFileSetting]\nPrefix=Tx_\nSuffix=\nSameFolder=0\nFolderName=/out/\n"
                              "; mine\n[SupplementSetting]\nCommit=0\nRate=40\n";
    writeFile(ini, before);
    Settings s;
    loadSettingsFrom(s, ini, QStringLiteral("/app"));
    s.format = QStringLiteral("webp");
    s.quality = 80;
    EXPECT_EQ(saveSettings(s), std::nullopt);
    // The new keys follow FolderName and stay ahead of the comment. IconSizes is still empty and
    // is left out, and the section that was missing altogether goes to the end of the file.
    EXPECT_EQ(readFile(ini),
        "[SaveFileSetting]\nPrefix=Tx_\nSuffix=\nSameFolder=0\nFolderName=/out/\nFormat=webp\nQuality=80\n"
        "; mine\n[SupplementSetting]\nCommit=0\nRate=40\n[PictureSetting]\nStretch=0\nWidth=64\nHeight=64\n");
}

TEST(Settings, LongAndJapaneseTextsSurviveARoundTrip)
{
    QTemporaryDir dir;
    Settings s;
    loadSettingsFrom(s, dir.filePath("Thumbrix.ini"), dir.path());
    // A folder of 301 characters must not be cut, and the blanks on both sides of the prefix below
    // must come back as typed.
    s.folderName = "/" + QString(300, u'x');
    s.prefix = QStringLiteral("  写真_ ");
    s.suffix = QStringLiteral("_縮小");
    ASSERT_EQ(saveSettings(s), std::nullopt);
    Settings again;
    loadSettingsFrom(again, s.iniPath, dir.path());
    EXPECT_EQ(again, s);
}

// before serves twice: as the file to read, and as the bytes that a save without changes must
// leave. after is the file once only the prefix has changed.
struct WindowsFile {
    const char* name;
    QByteArray before;
    QString prefix; // typed in the options dialog
    QByteArray after;
};

TEST(Settings, FilesFromWindowsAreReadInTheirEncodingAndKeepIt)
{
    // Every key in its written form, as the profile functions leave it, so that a start-up
    // without changes has nothing to write.
    const QString text
        = QStringLiteral("; 写真の設定\r\n[PictureSetting]\r\nStretch=1\r\nWidth=100\r\nHeight=80\r\n"
                         "[SaveFileSetting]\r\nPrefix=写真_\r\nSuffix=_縮小①\r\nSameFolder=1\r\n"
                         "FolderName=C:\\ソース\\表示\\\r\n[SupplementSetting]\r\nCommit=1\r\nRate=40\r\n");
    // Gives the whole text with only the Prefix line changed, so a case also proves that the other
    // lines kept their characters.
    const auto withPrefix
        = [&](const QString& prefix) { return QString(text).replace("Prefix=写真_", "Prefix=" + prefix); };
    // The same text as above in Shift-JIS bytes. In ソ (83 5C) and 表 (95 5C) the second byte equals
    // an ASCII backslash, so code that looked for separators in the raw bytes would split these
    // characters. The ① (87 40) comes from the Windows extension of the encoding.
    const QByteArray shiftJis
        = "; \x8E\xCA\x90\x5E\x82\xCC\x90\xDD\x92\xE8\r\n"
          "[PictureSetting]\r\nStretch=1\r\nWidth=100\r\nHeight=80\r\n"
          "[SaveFileSetting]\r\nPrefix=\x8E\xCA\x90\x5E_\r\nSuffix=_\x8F\x6B\x8F\xAC\x87\x40\r\n"
          "SameFolder=1\r\nFolderName=C:\\\x83\x5C\x81\x5B\x83\x58\\\x95\x5C\x8E\xA6\\\r\n"
          "[SupplementSetting]\r\nCommit=1\r\nRate=40\r\n";
    const QString renamed = QStringLiteral("新_");
    // In the last case é has no place in Shift-JIS, so the whole file must move to UTF-16LE with
    // its mark instead of losing the letter.
    const WindowsFile cases[] = {
        { "Shift-JIS", shiftJis, renamed,
            QByteArray(shiftJis).replace("Prefix=\x8E\xCA\x90\x5E_", "Prefix=\x90\x56_") },
        { "UTF-16LE with its mark", encoded::utf16(text), renamed, encoded::utf16(withPrefix(renamed)) },
        { "UTF-16BE with its mark", encoded::utf16(text, false), renamed,
            encoded::utf16(withPrefix(renamed), false) },
        { "UTF-8", text.toUtf8(), renamed, withPrefix(renamed).toUtf8() },
        { "UTF-8 with its mark", "\xEF\xBB\xBF" + text.toUtf8(), renamed,
            "\xEF\xBB\xBF" + withPrefix(renamed).toUtf8() },
        { "Shift-JIS given a prefix it cannot hold", shiftJis, QStringLiteral("Café_"),
            encoded::utf16(withPrefix(QStringLiteral("Café_"))) },
    };
    for (const WindowsFile& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString ini = dir.filePath("Thumbrix.ini");
        writeFile(ini, c.before);
        Settings s;
        loadSettingsFrom(s, ini, QStringLiteral("/app"));
        EXPECT_EQ(s.prefix, QStringLiteral("写真_"));
        EXPECT_EQ(s.suffix, QStringLiteral("_縮小①"));
        EXPECT_EQ(s.folderName, QStringLiteral("C:\\ソース\\表示\\"));
        EXPECT_EQ(s.width, 100);

        // With nothing changed the save must leave every byte alone, including the mark at the
        // start. The comparison is made in hex so that a failure shows bytes and not unreadable
        // text.
        EXPECT_EQ(saveSettings(s), std::nullopt);
        EXPECT_EQ(encoded::hex(readFile(ini)), encoded::hex(c.before));

        s.prefix = c.prefix;
        EXPECT_EQ(saveSettings(s), std::nullopt);
        EXPECT_EQ(encoded::hex(readFile(ini)), encoded::hex(c.after));
        Settings again;
        loadSettingsFrom(again, ini, QStringLiteral("/app"));
        EXPECT_EQ(again, s);
    }
}

// The text of a settings file in its encoding, or nothing where its bytes are no valid text in
// it: a lone surrogate, or bytes the encoding has no character for.
std::optional<QString> validText(const QByteArray& bytes)
{
    const auto decoded = [&](QStringDecoder decoder) -> std::optional<QString> {
        // The type must be QString and not auto: decode() returns a proxy that does its work when
        // it is converted, and hasError() knows nothing before that.
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    };
    // The order matters. A mark settles the encoding at once; without one UTF-8 is tried first,
    // because its strict byte patterns seldom fit Shift-JIS text, while Shift-JIS would accept
    // many UTF-8 bytes as other characters.
    std::optional<QString> read;
    if (bytes.startsWith("\xFF\xFE"))
        read = decoded(QStringDecoder(QStringConverter::Utf16LE));
    else if (bytes.startsWith("\xFE\xFF"))
        read = decoded(QStringDecoder(QStringConverter::Utf16BE));
    else if (!(read = decoded(QStringDecoder(QStringConverter::Utf8))))
        read = decoded(QStringDecoder("Shift_JIS")); // a file without a mark that is not UTF-8
    if (!read)
        return std::nullopt;
    const QString& text = *read;
    // Also refuses text in which a decoder put U+FFFD for bytes it could not read.
    if (text.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    // A high surrogate followed by a low one is a valid pair, and the extra step passes over its
    // second half. Any other surrogate stands alone, including a high one at the very end, where
    // the length test stops the look ahead.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return std::nullopt;
    }
    return text;
}

TEST(Settings, AFolderWhoseNameIsNotUtf8KeepsTheFileValidTextAndReadsBackItsBytes)
{
    // The byte E9 followed by a hyphen is not valid UTF-8, so this name has no ordinary text form
    // and needs a spelling of its own in the file.
    const QString latin1 = host::fileNameFromBytes("/srv/caf\xE9-latin1/");
    const QString text = QStringLiteral("[SaveFileSetting]\r\nPrefix=写真_\r\nFolderName=C:\\\r\n");
    const struct {
        const char* name;
        QByteArray before; // empty: no file yet
    } cases[] = {
        { "a first start", {} },
        { "UTF-8", text.toUtf8() },
        { "UTF-16LE", encoded::utf16(text) },
        { "Shift-JIS", "[SaveFileSetting]\r\nPrefix=\x8E\xCA\x90\x5E_\r\nFolderName=C:\\\r\n" },
        // As a version that wrote the lone surrogates into UTF-16 left it: still read, then mended.
        { "UTF-16LE holding the name itself", encoded::utf16(QString(text).replace("C:\\", latin1)) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString ini = dir.filePath("Thumbrix.ini");
        if (!c.before.isEmpty())
            writeFile(ini, c.before);
        Settings s;
        loadSettingsFrom(s, ini, QStringLiteral("/app"));
        s.folderName = latin1;
        ASSERT_EQ(saveSettings(s), std::nullopt);
        const auto written = validText(readFile(ini));
        ASSERT_TRUE(written) << encoded::hex(readFile(ini)).toStdString();
        // The four backslashes stand for one in the file, which holds the six letters and signs of
        // "caf\xE9" up to the 9 as plain text, not the byte itself. The optional \r is needed
        // because $ matches just before the line feed, and some of these files end their lines in
        // CRLF.
        EXPECT_TRUE(written->contains(QRegularExpression(
            "^FolderName=/srv/caf\\\\xE9-latin1/\r?$", QRegularExpression::MultilineOption)))
            << written->toStdString();
        Settings again;
        loadSettingsFrom(again, ini, QStringLiteral("/app"));
        EXPECT_EQ(again, s);
        // Besides equal settings the original bytes must come back, since they are what opens the
        // folder.
        EXPECT_EQ(host::fileNameToBytes(again.folderName), "/srv/caf\xE9-latin1/");

        // A folder typed over it by hand is the one taken; so is a folder chosen later.
        const bool utf16 = readFile(ini).startsWith("\xFF\xFE");
        // Encodes a piece of a line as the file holds it. For UTF-16 the first two bytes are the
        // mark, which stands only at the start of a file and would keep the piece from being
        // found. Latin-1 serves the other encodings because both pieces are plain ASCII.
        const auto spelled
            = [&](const QString& line) { return utf16 ? encoded::utf16(line).mid(2) : line.toLatin1(); };
        // The inner readFile finishes before writeFile truncates the same file, as arguments are
        // evaluated before the call.
        writeFile(ini,
            readFile(ini).replace(
                spelled("FolderName=/srv/caf\\xE9-latin1/"), spelled("FolderName=/srv/other/")));
        loadSettingsFrom(again, ini, QStringLiteral("/app"));
        EXPECT_EQ(again.folderName, "/srv/other/");
        again.folderName = QStringLiteral("/srv/写真/");
        ASSERT_EQ(saveSettings(again), std::nullopt);
        // s still holds the first folder, so this load also shows that the file's value replaces
        // an older one in memory.
        loadSettingsFrom(s, ini, QStringLiteral("/app"));
        EXPECT_EQ(s.folderName, "/srv/写真/");
        EXPECT_TRUE(validText(readFile(ini)));
    }
}

TEST(Settings, FailedSaveKeepsTheValuesAndTheOldFile)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("plain-file"), "x");
    Settings s;
    // A plain file stands where the parent folder would have to be, so the folder cannot be made
    // even by root, who could get past write protection. The load finds no file and leaves a
    // usable Settings.
    loadSettingsFrom(s, dir.filePath("plain-file/sub/Thumbrix.ini"), dir.path());
    s.width = 99;
    EXPECT_EQ(saveSettings(s), QStringLiteral("its folder cannot be created"));
    EXPECT_EQ(s.width, 99);
    EXPECT_EQ(readFile(dir.filePath("plain-file")), "x");
}

#ifdef Q_OS_LINUX
TEST(Settings, AFileThatCannotBeReadWholeIsNotRewritten)
{
    // Reading this file fails at once (EIO), as a failing disk or a lost share may part-way.
    Settings s;
    // The path is set by hand and nothing is loaded. Saving must read the old file to keep its
    // other lines; if a failed read counted as an empty file, those lines would be lost.
    s.iniPath = QStringLiteral("/proc/self/mem");
    EXPECT_EQ(saveSettings(s), QStringLiteral("it cannot be read"));
}
#endif

// Commas and blanks both separate words, and empty words between them are ignored. The result is
// sorted and free of duplicates, so "48,16,48" gives 16 and 48. A refused word, such as 0 or 257,
// is left out without spoiling the others, but allTaken then turns false; an empty list counts as
// fully taken.
TEST(IconSizes, ListsAreReadWordByWord)
{
    const struct {
        const char* text;
        std::vector<int> sides;
        bool allTaken;
    } cases[] = {
        { "", {}, true }, { "16,32,48,256", { 16, 32, 48, 256 }, true },
        { " 256, 16  32,,48 ", { 16, 32, 48, 256 }, true }, { "48,16,48", { 16, 48 }, true },
        { "0,16,257,-8,1e2,24px,32.0,99999", { 16 }, false }, { "１６", {}, false }, // only ASCII digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of the expected answer, so a function that never set it would
        // fail the test.
        bool allTaken = !c.allTaken;
        EXPECT_EQ(iconSizesIn(QString::fromUtf8(c.text), &allTaken), c.sides);
        EXPECT_EQ(allTaken, c.allTaken);
    }
}

TEST(IniNumber, Conversions)
{
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        { "0", 0 },
        { "-1", -1 },
        { "+7", 7 },
        { "064", 64 },
        { " 12\t", 12 },
        { "0.5", 0 },
        { "1.5", 2 },
        { "2.5", 2 },
        { "-2.5", -2 },
        { ".5", 0 },
        { "3.", 3 },
        { "2147483647", 2147483647 },
        { "-2147483648", -2147483648 },
        { "2147483648", std::nullopt },
        { "", std::nullopt },
        { " ", std::nullopt },
        { "abc", std::nullopt },
        { "1e3", std::nullopt },
        { "0x10", std::nullopt },
        { "1,000", std::nullopt },
        { "1 2", std::nullopt },
        { "inf", std::nullopt },
        { "nan", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseIniInteger(QString::fromUtf8(c.text)), c.value);
    }
}

TEST(TextUtil, TrimNullsAndTrailingSeparator)
{
    // Texts with a null inside are joined from pieces, because a string literal converted to
    // QString would end at its first null.
    const QChar nul(u'\0');
    EXPECT_EQ(trimNulls(""), "");
    EXPECT_EQ(trimNulls(QString(3, nul)), "");
    EXPECT_EQ(trimNulls(QString("ab") + nul + nul), "ab");
    // Only the nulls at the end are removed; the one between the letters stays.
    EXPECT_EQ(trimNulls(QString("a") + nul + "b" + nul), QString("a") + nul + "b");

    EXPECT_EQ(withTrailingSeparator("C:\\Tools", u'\\'), "C:\\Tools\\");
    EXPECT_EQ(withTrailingSeparator("C:\\Tools\\", u'\\'), "C:\\Tools\\");
    // An empty text has no separator at its end, so it becomes the separator alone.
    EXPECT_EQ(withTrailingSeparator("", u'\\'), "\\");
    EXPECT_EQ(withTrailingSeparator("/opt/tools", u'/'), "/opt/tools/");
    EXPECT_EQ(withTrailingSeparator("/", u'/'), "/");
}

} // namespace
