/*
 * Runs real conversions in temporary folders and checks the files they leave: the bytes of the BMP
 * writer, the name, size and colour of outputs, and the reason given when a file fails. Most tests
 * write a source picture, adjust the default settings, pass a pair of surfaces to convertPicture
 * and then read the output back. The surfaces carry state from one call to the next, which some
 * tests use on purpose to show that an earlier file or failure leaves no trace. Folder listings
 * taken afterwards show that nothing unexpected was written.
 */
#include "ConvertPath.h"
#include "convert/Batch.h"
#include "convert/ConvertPicture.h"
#include "convert/MemoryBudget.h"
#include "picture/BmpWriter.h"
#include "picture/PictureDecoder.h"

#include "Fixtures.h"
#include "FormatEncoders.h"
#include "QtPrinters.h"
#include "TiffEncoder.h"
#include "TestSettings.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace thumbrix;
using Outcome = ConversionResult::Outcome;

namespace {

// Transparent parts are read against white. The error is dropped, so callers must judge the result
// by its size or pixels.
QImage decoded(const QString& path)
{
    return picture::loadPicture(path, qRgb(255, 255, 255)).image;
}

// Folders and hidden entries are listed too, so a leftover temporary file would show; sorting by
// name lets the result compare with a written list. Without QDir::System, Qt leaves out FIFOs.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

TEST(BmpWriter, WritesA24BitBottomUpFileWithPaddedRows)
{
    QImage image(3, 2, QImage::Format_RGB32);
    // The 18 channel values all differ, so a swapped channel, pixel or row changes the bytes
    // compared below.
    image.setPixel(0, 0, qRgb(1, 2, 3));
    image.setPixel(1, 0, qRgb(4, 5, 6));
    image.setPixel(2, 0, qRgb(7, 8, 9));
    image.setPixel(0, 1, qRgb(10, 11, 12));
    image.setPixel(1, 1, qRgb(13, 14, 15));
    image.setPixel(2, 1, qRgb(16, 17, 18));
    const QByteArray b = picture::encodeBmp24(image);
    // 14 bytes of file header and 40 of info header make 54; each row takes 3 × 3 = 9 bytes,
    // padded to a multiple of 4, so 12. An ASSERT, because the checks below index into the array.
    ASSERT_EQ(b.size(), 54 + 2 * 12);
    EXPECT_EQ(b.left(2), "BM");
    // Header fields are little-endian, so for these small values the first byte of each holds the
    // whole number.
    EXPECT_EQ(b[10], 54); // pixel data offset
    EXPECT_EQ(b[14], 40); // BITMAPINFOHEADER
    EXPECT_EQ(b[18], 3); // width
    EXPECT_EQ(b[22], 2); // height, positive: bottom-up
    EXPECT_EQ(b[28], 24); // bits per pixel
    EXPECT_EQ(b[30], 0); // BI_RGB
    // Bottom row first, blue green red, padded from 9 to 12 bytes.
    EXPECT_EQ(b.mid(54, 12), QByteArray("\x0c\x0b\x0a\x0f\x0e\x0d\x12\x11\x10\0\0\0", 12));
    // The top row comes second, at 54 + 12 = 66; its first pixel (1, 2, 3) is stored as 3, 2, 1.
    // The length is given because the padding zeros would otherwise end the string.
    EXPECT_EQ(b.mid(66, 12), QByteArray("\x03\x02\x01\x06\x05\x04\x09\x08\x07\0\0\0", 12));
    EXPECT_EQ(picture::decodePicture(b, 0).image, image);
}

// The two surfaces a conversion works on. The view gets the size from the settings and is blanked
// here, so the settings must be final before this is built; loadPic starts empty and is filled by
// convertPicture.
struct Surfaces {
    picture::PictureSurface loadPic;
    picture::PictureSurface view;
    Surfaces(const Settings& s)
    {
        view.resize(s.width, s.height);
        view.blank();
    }
};

TEST(ConvertPicture, ConvertsAndFitsAndRefreshes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("Green.BMP"), 100, 50, qRgb(0, 200, 0), "BMP"));
    Settings s = defaultSettings();
    // With stretch on, the proportions are kept: 100 × 50 fitted into 64 × 64 is scaled by 0.64 to
    // 64 × 32. With it off, as in OutputMayBeTheSource, the picture fills the full size.
    s.stretch = 1;
    Surfaces surfaces(s);
    int refreshes = 0;
    // Set after the constructor has resized and blanked the view, so the count covers
    // convertPicture alone.
    surfaces.view.setRefreshHook([&] { ++refreshes; });

    const ConversionResult r = convertPicture(dir.filePath("Green.BMP"), s, surfaces.loadPic, surfaces.view);
    ASSERT_EQ(r.outcome, Outcome::Converted) << r.error.toStdString();
    EXPECT_EQ(r.output, dir.filePath("tx_Green.bmp"));
    EXPECT_EQ(surfaces.loadPic.scaleWidth(), 100);
    EXPECT_EQ(surfaces.view.image().size(), QSize(64, 32));
    EXPECT_EQ(refreshes, 1);
    const QImage out = decoded(r.output);
    EXPECT_EQ(out.size(), QSize(64, 32));
    // BMP output loses nothing, so the file read back must equal the view pixel for pixel.
    EXPECT_EQ(out, surfaces.view.image());
    EXPECT_EQ(out.pixel(10, 10), qRgb(0, 200, 0));
}

TEST(ConvertPicture, EarlierFilesNeverShowThroughTransparentParts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("red.bmp"), 64, 64, qRgb(255, 0, 0), "BMP"));
    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    ASSERT_TRUE(icon.save(dir.filePath("clear.ico"), "ICO"));

    for (const int stretch : { 0, 1 }) {
        SCOPED_TRACE(stretch);
        Settings s = defaultSettings();
        s.stretch = stretch;
        // Both conversions share these surfaces: the red picture fills them first, so any red left
        // behind would show through the fully transparent icon, which must come out white.
        Surfaces surfaces(s);
        ASSERT_EQ(convertPicture(dir.filePath("red.bmp"), s, surfaces.loadPic, surfaces.view).outcome,
            Outcome::Converted);
        const ConversionResult r = convertPicture(dir.filePath("clear.ico"), s, surfaces.loadPic, surfaces.view);
        ASSERT_EQ(r.outcome, Outcome::Converted) << r.error.toStdString();
        EXPECT_EQ(decoded(r.output).pixel(32, 32), qRgb(255, 255, 255));
    }
}

TEST(ConvertPicture, OutputMayBeTheSource)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("Beach.bmp");
    ASSERT_TRUE(fixtures::writeSolid(source, 200, 100, qRgb(10, 20, 30), "BMP"));
    Settings s = defaultSettings();
    // With no prefix, and a source that already ends in .bmp, the output name is the source name.
    // The picture must therefore be fully read before its file is replaced.
    s.prefix.clear();
    Surfaces surfaces(s);
    const ConversionResult r = convertPicture(source, s, surfaces.loadPic, surfaces.view);
    ASSERT_EQ(r.outcome, Outcome::Converted);
    EXPECT_EQ(r.output, source);
    EXPECT_EQ(decoded(source).size(), QSize(64, 64));
    // The listing includes hidden files, so this also shows that no temporary file stays behind.
    EXPECT_EQ(filesIn(dir.path()), QStringList { "Beach.bmp" });
}

// The name has to survive the way to the file system twice, when the source is opened and when the
// output is named; the capital .JPG also has to be recognised.
TEST(ConvertPicture, JapaneseNamesEndToEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("写真.JPG"), 80, 80, qRgb(0, 0, 200), "JPEG"));
    Settings s = defaultSettings();
    Surfaces surfaces(s);
    const ConversionResult r = convertPicture(dir.filePath("写真.JPG"), s, surfaces.loadPic, surfaces.view);
    ASSERT_EQ(r.outcome, Outcome::Converted) << r.error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("tx_写真.bmp")));
}

TEST(ConvertPicture, FailuresAndIgnoredPathsInABatch)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a");
    const QString b = dir.filePath("b");
    QDir().mkpath(a);
    QDir().mkpath(b);
    ASSERT_TRUE(fixtures::writeSolid(a + "/one.jpg", 90, 60, qRgb(200, 0, 0), "JPEG"));
    ASSERT_TRUE(fixtures::writeFile(a + "/broken.jpg", "not a picture at all"));
    ASSERT_TRUE(fixtures::writeSolid(b + "/blocked.bmp", 30, 30, qRgb(0, 0, 0), "BMP"));
    QDir().mkpath(b + "/tx_blocked.bmp"); // a folder where the output should go
    ASSERT_TRUE(fixtures::writeSolid(a + "/two.bmp", 40, 40, qRgb(0, 200, 0), "BMP"));
    ASSERT_TRUE(fixtures::writeFile(a + "/notes.svg", "<svg/>"));
    QDir().mkpath(a + "/photo.jpg");
    // Opening a FIFO for reading normally blocks until a writer opens it, so a conversion that
    // tried would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(a + "/pipe.jpg").constData(), 0600), 0);

    Settings s = defaultSettings();
    Surfaces surfaces(s);
    // The reason is a part of the error text and is compared only for failures. A readable picture
    // comes last, so that it is converted on surfaces that have been through the failures and the
    // ignored file.
    const struct {
        QString path;
        Outcome outcome;
        const char* reason;
    } batch[] = {
        { a + "/one.jpg", Outcome::Converted, "" },
        { a + "/broken.jpg", Outcome::Failed, "not a readable picture" },
        { a + "/missing.jpg", Outcome::Failed, "does not exist" },
        { b + "/blocked.bmp", Outcome::Failed, "tx_blocked.bmp" },
        { a + "/photo.jpg", Outcome::Failed, "folder" },
        { a + "/pipe.jpg", Outcome::Failed, "not a regular file" }, // never opened: no writer comes
        { a + "/notes.svg", Outcome::Ignored, "" },
        { a + "/two.bmp", Outcome::Converted, "" },
    };
    for (const auto& item : batch) {
        SCOPED_TRACE(item.path.toStdString());
        const ConversionResult r = convertPicture(item.path, s, surfaces.loadPic, surfaces.view);
        EXPECT_EQ(r.outcome, item.outcome);
        if (item.outcome == Outcome::Failed) {
            // The description begins with the source, even for blocked.bmp, where the reason is
            // about the output.
            EXPECT_TRUE(describeFailure(r).startsWith(item.path));
            EXPECT_TRUE(r.error.contains(QString::fromUtf8(item.reason))) << r.error.toStdString();
        }
    }
    // The memory a batch expects it to take is judged without opening it either.
    for (const std::int16_t commit : { 0, 1 }) {
        s.commit = commit;
        EXPECT_GT(estimatedConversionMemory(a + "/pipe.jpg", s), 0);
    }
    // Only the two readable pictures gained an output. pipe.jpg is still there but not listed, as
    // filesIn does not ask for system entries.
    EXPECT_EQ(filesIn(a),
        (QStringList {
            "broken.jpg", "notes.svg", "one.jpg", "photo.jpg", "two.bmp", "tx_one.bmp", "tx_two.bmp" }));
    // tx_blocked.bmp is the folder made above, not an output.
    EXPECT_EQ(filesIn(b), (QStringList { "blocked.bmp", "tx_blocked.bmp" }));
    EXPECT_EQ(decoded(a + "/tx_two.bmp").pixel(5, 5), qRgb(0, 200, 0));
}

// The window's drops: each file fails with the reason, and nothing is written, not even over an
// output a run with sound names left at the name a separator leads to.
TEST(ConvertPicture, ANamePartThatNamesAFolderOrHoldsANulFailsEveryFile)
{
    QTemporaryDir dir;
    const QString work = dir.filePath("work");
    QDir().mkpath(work + "/sub");
    const QStringList sources { work + "/a.jpg", work + "/b.bmp" };
    ASSERT_TRUE(fixtures::writeSolid(sources[0], 30, 20, qRgb(200, 0, 0), "JPEG"));
    ASSERT_TRUE(fixtures::writeSolid(sources[1], 30, 20, qRgb(0, 0, 200), "BMP"));
    // This run puts a.bmp and b.bmp into work/sub, just where the prefix "sub/" would lead for
    // sources in work. The listings taken after it are what each case below must leave unchanged.
    Settings kept = defaultSettings();
    kept.prefix = "";
    kept.sameFolder = 1;
    kept.folderName = work + "/sub";
    runBatch(planBatch(sources, kept), kept, 2, [](std::size_t, const BatchResult&) {});
    const QStringList before = filesIn(work), beforeSub = filesIn(work + "/sub");
    ASSERT_EQ(beforeSub, (QStringList { "a.bmp", "b.bmp" }));

    const struct {
        const char* name;
        // A QString made from the literal "\0" would be empty, so the NUL case builds its suffix
        // from a QChar.
        QString prefix, suffix;
        const char* reason;
    } cases[] = {
        { "a prefix into a folder", "sub/", "", "folder separator" },
        { "a prefix up a folder", "../", "", "folder separator" },
        { "a NUL that would end the name", "", QString(QChar(u'\0')), "NUL" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = defaultSettings();
        s.prefix = c.prefix;
        s.suffix = c.suffix;
        std::vector<ConversionResult> results;
        // The callback appends without a lock, so it needs runBatch to deliver results one at a
        // time and to have delivered them all on return.
        runBatch(planBatch(sources, s), s, 2,
            [&](std::size_t, const BatchResult& done) { results.push_back(done.result); });
        // Both sources must be reported: a bad name part may not make a file drop out of the batch
        // unseen.
        ASSERT_EQ(results.size(), 2u);
        for (const ConversionResult& r : results) {
            EXPECT_EQ(r.outcome, Outcome::Failed);
            EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.reason))) << r.error.toStdString();
        }
        // The prefix "../" would lead from work up to this folder, so it is listed as well.
        EXPECT_EQ(filesIn(dir.path()), QStringList { "work" });
        EXPECT_EQ(filesIn(work), before);
        EXPECT_EQ(filesIn(work + "/sub"), beforeSub);
    }
}

TEST(ConvertPicture, OnlyThePlainMethodDecodesAJpegReducedAndKeepsTwiceTheOutput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("photo.jpg"), 800, 600, qRgb(0, 0, 200), "JPEG"));
    // A target of 100 × 75 needs 200 × 150, which 1/4 gives exactly. At 101 wide the need is 202,
    // more than the 200 of 1/4, so 1/2 is taken. 50 × 30 needs 100 × 60, and 1/8 gives 100 × 75,
    // enough on both sides.
    const struct {
        std::int16_t commit;
        QSize target;
        QSize decoded; // 1/8, 1/4 or 1/2 of the size: the smallest with twice the target
    } cases[] = {
        { 0, { 100, 75 }, { 200, 150 } }, { 0, { 101, 75 }, { 400, 300 } }, { 0, { 50, 30 }, { 100, 75 } },
        { 1, { 50, 30 }, { 0, 0 } }, // read row by row: no picture is held at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "Commit " << c.commit << ", " << c.target.width() << "x" << c.target.height());
        Settings s = defaultSettings();
        s.commit = c.commit;
        s.width = c.target.width();
        s.height = c.target.height();
        Surfaces surfaces(s);
        const ConversionResult r = convertPicture(dir.filePath("photo.jpg"), s, surfaces.loadPic, surfaces.view);
        ASSERT_EQ(r.outcome, Outcome::Converted) << r.error.toStdString();
        EXPECT_EQ(surfaces.loadPic.image().size(), c.decoded);
        // The scale width stays that of the full picture, however small the decoded one is.
        EXPECT_EQ(surfaces.loadPic.scaleWidth(), 800);
        EXPECT_EQ(decoded(r.output).size(), c.target);
    }
}

// The copy differs from its picture in colour here, so that the output tells which was read.
TEST(ConvertPicture, OnlyThePlainMethodReadsAReducedCopyTheFileKeeps)
{
    const QRgb full = qRgb(200, 40, 40), copy = qRgb(40, 40, 200);
    QImage picture(640, 480, QImage::Format_RGB32), small(160, 120, QImage::Format_RGB32);
    picture.fill(full);
    small.fill(copy);
    fixtures::HeifEncoding heif;
    heif.thumbnails = { small };
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("photo.heic"), fixtures::heifFile(picture, heif).value()));
    // The true stores the small copy as a SubIFD of the full page, not as a page after it.
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("scan.tif"), fixtures::reducedCopiesTiff({ picture, small }, true)));
    const struct {
        const char* file;
        std::int16_t commit;
        // At 64 × 48 the plain method wants 128 × 96, which the 160 × 120 copy holds. With Commit
        // 1 the copy is not used: the HEIC is held whole, while the TIFF is read by rows and
        // leaves loadPic empty, at 0 × 0.
        QSize loaded; // the picture held; none when read by its rows
        QRgb colour;
    } cases[] = {
        { "photo.heic", 0, { 160, 120 }, copy },
        { "photo.heic", 1, { 640, 480 }, full },
        { "scan.tif", 0, { 160, 120 }, copy },
        { "scan.tif", 1, { 0, 0 }, full },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << ", Commit " << c.commit);
        Settings s = defaultSettings();
        s.commit = c.commit;
        s.width = 64;
        s.height = 48;
        Surfaces surfaces(s);
        const ConversionResult r = convertPicture(dir.filePath(c.file), s, surfaces.loadPic, surfaces.view);
        ASSERT_EQ(r.outcome, Outcome::Converted) << r.error.toStdString();
        EXPECT_EQ(surfaces.loadPic.image().size(), c.loaded);
        const QImage out = decoded(r.output);
        ASSERT_EQ(out.size(), QSize(64, 48));
        for (const QPoint at : { QPoint(0, 0), QPoint(32, 24), QPoint(63, 47) }) {
            const QRgb p = out.pixel(at);
            // Lossy encoding moves the colours a little, hence the margin of 24. The two colours
            // differ by 160 in red and 160 in blue, 320 together, so one cannot pass for the
            // other; green is 40 in both and tells nothing.
            EXPECT_LE(std::abs(qRed(p) - qRed(c.colour)) + std::abs(qBlue(p) - qBlue(c.colour)), 24)
                << std::hex << p;
        }
    }
}

TEST(ConvertPicture, OutputTooLargeToMakeIsAFailure)
{
    // Only a hand-edited settings file can ask for this.
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("x.bmp"), 10, 10, qRgb(1, 2, 3), "BMP"));
    Settings s = defaultSettings();
    // 3.6 gigapixels (memory the system might promise and never give), and one side too long.
    for (const QSize size : { QSize(60000, 60000), QSize(16385, 1), QSize(1, 16385) }) {
        for (const int commit : { 0, 1 }) {
            SCOPED_TRACE(QStringLiteral("%1 × %2, Commit %3")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(commit)
                             .toStdString());
            s.width = size.width();
            s.height = size.height();
            s.commit = std::int16_t(commit);
            // Surfaces is not used here, as its constructor would itself resize the view to the
            // oversized dimensions before convertPicture could refuse them.
            picture::PictureSurface loadPic, view;
            const ConversionResult r = convertPicture(dir.filePath("x.bmp"), s, loadPic, view);
            EXPECT_EQ(r.outcome, Outcome::Failed);
            EXPECT_TRUE(r.error.contains("larger than a picture may be")) << r.error.toStdString();
            EXPECT_EQ(filesIn(dir.path()), QStringList { "x.bmp" });
        }
    }
}

TEST(ConvertPicture, AnUnusableDestinationFolderWritesNothing)
{
    // The second case names the source picture itself as the folder.
    const struct {
        const char* name;
        const char* folder;
        const char* reason;
    } cases[] = { { "missing", "nowhere", "does not exist" }, { "a file", "x.bmp", "is not a folder" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(fixtures::writeSolid(dir.filePath("x.bmp"), 10, 10, qRgb(1, 2, 3), "BMP"));
        Settings s = defaultSettings();
        s.sameFolder = 1;
        s.folderName = dir.filePath(c.folder);
        Surfaces surfaces(s);
        const ConversionResult r = convertPicture(dir.filePath("x.bmp"), s, surfaces.loadPic, surfaces.view);
        EXPECT_EQ(r.outcome, Outcome::Failed);
        EXPECT_TRUE(r.error.contains(c.reason)) << r.error.toStdString();
        // Folders are listed too, so this shows that the missing folder was not created, and that
        // the source is still in place.
        EXPECT_EQ(filesIn(dir.path()), QStringList { "x.bmp" });
    }
}

} // namespace
