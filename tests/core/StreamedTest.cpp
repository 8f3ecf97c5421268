#include "ConvertPath.h"
#include "convert/ConvertPicture.h"
#include "convert/ResampleSettings.h"
#include "picture/BmpReader.h"
#include "picture/BmpWriter.h"
#include "picture/JpegRowSource.h"
#include "picture/PictureDecoder.h"
#include "picture/PictureRows.h"
#include "picture/ReducedRows.h"
#include "resample/DrawResized.h"
#include "resample/GridTransfer.h"
#include "resample/ResampleGrid.h"
#include "resample/ResampleRows.h"

#include "Fixtures.h"
#include "ImageRows.h"
#include "JpegEncoder.h"
#include "QtPrinters.h"
#include "ResampleGridReference.h"
#include "TestSettings.h"
#include "Turned.h"

#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace thumbrix;
using namespace fixtures;
using T = QImageIOHandler::Transformation;

namespace {

// The EXIF orientation that asks for each of them, in the same order.
const std::uint16_t kOrientations[] = { 1, 2, 4, 3, 6, 7, 5, 8 };

QImage randomPicture(int w, int h, std::mt19937& rng)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256)));
    return image;
}

// Smooth colours with some noise: what photographs look like to a JPEG encoder.
QImage photoLike(int w, int h, std::mt19937& rng)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int n = int(rng() % 24);
            image.setPixel(
                x, y, qRgb((x * 255 / std::max(w, 1) + n) % 256, (y * 7 + n) % 256, (x + y + n) % 256));
        }
    return image;
}

bool sameCells(const PixelGrid& a, const PixelGrid& b)
{
    for (std::int64_t y = 0; y <= a.upperY(); ++y)
        for (std::int64_t x = 0; x <= a.upperX(); ++x)
            if (!(a(x, y) == b(x, y)))
                return false;
    return true;
}

TEST(ResampleRows, EqualsTheReferenceForEveryTurnAndRowOrder)
{
    std::mt19937 rng(13);
    std::uniform_int_distribution<int> side(1, 29), targetSide(1, 40), rate(0, 100);
    for (int run = 0; run < 600; ++run) {
        const QImageIOHandler::Transformations t = kTransformations[run % 8];
        const bool bottomUp = (run / 8) % 2 == 1;
        const QImage stored = randomPicture(side(rng), side(rng), rng);
        const int tw = targetSide(rng), th = targetSide(rng), r = run < 16 ? 40 : rate(rng);
        SCOPED_TRACE(testing::Message()
            << stored.width() << "x" << stored.height() << " turn " << int(t)
            << (bottomUp ? " bottom-up" : "") << " -> " << tw << "x" << th << " rate " << r);

        const QImage upright = turned(stored, t);
        picture::PictureSurface loadPic;
        loadPic.setPicture(upright);
        PixelGrid source(upright.width(), upright.height()), reference(tw, th), streamed(tw, th);
        ASSERT_TRUE(gridFromPicture(loadPic, source));
        resampleGridReference(source, reference, r);

        ImageRows rows(stored, bottomUp);
        const RowLayout layout = rowLayoutFor(t, bottomUp);
        ASSERT_EQ(uprightSize(stored.size(), layout), upright.size());
        ASSERT_TRUE(resampleRows(rows, layout, streamed, r));
        ASSERT_TRUE(sameCells(streamed, reference));
    }
}

// Each block the mean of its pixels, to nearest and halves to even, the blocks counted from the
// top whichever way the rows come; the factors beyond 255 are the ones divided rather than
// multiplied by a reciprocal.
TEST(ReducedRows, EachBlockIsTheMeanOfItsPixels)
{
    std::mt19937 random(7);
    const struct {
        int factor, width, height;
    } cases[] = { { 2, 23, 17 }, { 3, 23, 17 }, { 7, 23, 17 }, { 255, 520, 300 }, { 256, 520, 300 },
        { 300, 601, 302 } };
    for (const auto& c : cases) {
        QImage stored(c.width, c.height, QImage::Format_RGB32);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                stored.setPixel(x, y, qRgb(int(random() % 256), int(random() % 256), y % 2 ? 255 : 0));
        QImage expected(
            (c.width + c.factor - 1) / c.factor, (c.height + c.factor - 1) / c.factor, QImage::Format_RGB32);
        for (int by = 0; by < expected.height(); ++by) {
            for (int bx = 0; bx < expected.width(); ++bx) {
                std::uint64_t sums[3] = {}, count = 0;
                for (int y = by * c.factor; y < std::min(c.height, (by + 1) * c.factor); ++y)
                    for (int x = bx * c.factor; x < std::min(c.width, (bx + 1) * c.factor); ++x, ++count) {
                        const QRgb p = stored.pixel(x, y);
                        sums[0] += std::uint64_t(qRed(p));
                        sums[1] += std::uint64_t(qGreen(p));
                        sums[2] += std::uint64_t(qBlue(p));
                    }
                int mean[3];
                for (int k = 0; k < 3; ++k)
                    mean[k] = int(std::nearbyint(double(sums[k]) / double(count)));
                expected.setPixel(bx, by, qRgb(mean[0], mean[1], mean[2]));
            }
        }
        for (const bool bottomUp : { false, true }) {
            SCOPED_TRACE(::testing::Message() << c.factor << (bottomUp ? " bottom up" : " top down"));
            ImageRows rows(stored, bottomUp);
            EXPECT_EQ(picture::reducedPicture(rows, c.factor), expected);
        }
    }
}

TEST(ResampleRows, RowsNoWindowHoldsAreSkipped)
{
    // Shrinking 100 rows to 4 at rate 10 leaves most rows outside every window.
    std::mt19937 rng(3);
    ImageRows rows(randomPicture(6, 100, rng), false);
    PixelGrid target(3, 4);
    ASSERT_TRUE(resampleRows(rows, rowLayoutFor(T::TransformationNone, false), target, 10));
    EXPECT_GT(rows.skipped(), 50);
}

// The picture as Qt's own reader gives it, turned upright, at the size that it may be reduced to:
// the truth that the decoders are held to.
QImage qtReaderPicture(const QString& path, QSize reduced = {})
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (reduced.isValid())
        reader.setScaledSize(reduced);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// What the whole picture from Qt's reader draws for the file, and what the row-by-row path draws.
struct BothPaths {
    QImage whole;
    QImage streamed;
    bool didStream = false;
};

BothPaths drawBoth(const QString& path, const Settings& s)
{
    BothPaths both;
    const QImage picture = qtReaderPicture(path);
    EXPECT_FALSE(picture.isNull());
    picture::PictureSurface loadPic, view;
    loadPic.setPicture(picture);
    EXPECT_TRUE(drawResized(targetSize(s), resampleMethod(s), s.rate, loadPic, view));
    both.whole = view.image();

    picture::PictureRows opened = picture::openPictureRows(path);
    both.didStream = bool(opened.rows);
    if (opened.rows) {
        picture::PictureSurface streamedView;
        const RowLayout layout = rowLayoutFor(opened.transformation, opened.rows->bottomUp());
        EXPECT_TRUE(drawResizedRows(targetSize(s), s.rate, *opened.rows, layout, streamedView))
            << opened.rows->error().toStdString();
        both.streamed = streamedView.image();
    }
    return both;
}

TEST(StreamedJpeg, SameBytesAsTheWholePicture)
{
    using Colour = JpegKind::Colour;
    const struct {
        const char* name;
        JpegKind kind;
    } kinds[] = {
        { "baseline 4:2:0", {} },
        { "4:2:2", { Colour::Rgb, 2, 1 } },
        { "4:4:4", { Colour::Rgb, 1, 1 } },
        { "4:4:0", { Colour::Rgb, 1, 2 } },
        { "progressive", { Colour::Rgb, 2, 2, true } },
        { "restart markers", { Colour::Rgb, 2, 2, false, 1 } },
        { "greyscale", { Colour::Grey } },
        { "CMYK", { Colour::Cmyk, 1, 1 } },
        { "YCCK", { Colour::Ycck, 2, 2 } },
    };
    const QSize sizes[] = { { 61, 37 }, { 1, 19 }, { 23, 1 }, { 1, 1 }, { 300, 41 } };
    const struct {
        int w, h, stretch, rate;
    } targets[] = { { 16, 16, 1, 40 }, { 90, 7, 0, 75 }, { 500, 500, 1, 100 } };

    QTemporaryDir dir;
    std::mt19937 rng(29);
    int n = 0;
    for (const auto& k : kinds) {
        for (const QSize size : sizes) {
            const QByteArray jpeg = encodeJpeg(photoLike(size.width(), size.height(), rng), k.kind);
            for (int o = 0; o < 8; ++o) {
                const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(n++));
                ASSERT_TRUE(writeFile(path, o == 0 ? jpeg : withOrientation(jpeg, kOrientations[o])));
                for (const auto& t : targets) {
                    SCOPED_TRACE(testing::Message()
                        << k.name << " " << size.width() << "x" << size.height() << " orientation "
                        << kOrientations[o] << " -> " << t.w << "x" << t.h << " rate " << t.rate);
                    const BothPaths both = drawBoth(path, averaging(t.w, t.h, t.stretch, t.rate));
                    ASSERT_TRUE(both.didStream);
                    ASSERT_EQ(both.streamed, both.whole);
                }
            }
        }
    }
}

TEST(JpegDecoder, SamePixelsAsQtsReaderAtEveryScale)
{
    // The whole-picture decoder reads JPEGs itself (for the plain method, reduced): it must give
    // exactly what Qt's reader gives, turned upright.
    using Colour = JpegKind::Colour;
    const JpegKind kinds[] = { {}, { Colour::Rgb, 1, 1, true }, { Colour::Grey }, { Colour::Cmyk, 1, 1 },
        { Colour::Rgb, 2, 1, false, 2 } };
    QTemporaryDir dir;
    std::mt19937 rng(47);
    int n = 0;
    for (const JpegKind& kind : kinds) {
        for (const QSize size : { QSize(203, 157), QSize(64, 48), QSize(9, 17) }) {
            const QByteArray jpeg = encodeJpeg(photoLike(size.width(), size.height(), rng), kind);
            for (int o = 0; o < 8; ++o) {
                const QString path = dir.filePath(QStringLiteral("d%1.jpg").arg(n++));
                ASSERT_TRUE(writeFile(path, o == 0 ? jpeg : withOrientation(jpeg, kOrientations[o])));
                const bool turned = kTransformations[o] & T::TransformationRotate90;
                for (const int d : { 1, 2, 4, 8 }) {
                    SCOPED_TRACE(testing::Message()
                        << int(kind.colour) << " " << size.width() << "x" << size.height() << " orientation "
                        << kOrientations[o] << " 1/" << d);
                    const QSize reduced(size.width() / d, size.height() / d);
                    if (reduced.isEmpty())
                        continue;
                    // Asking for exactly the reduced size (upright) makes the decoder take 1/d.
                    const picture::LoadedPicture p = picture::loadPicture(path, qRgb(255, 255, 255),
                        [&](QSize) { return turned ? reduced.transposed() : reduced; });
                    ASSERT_TRUE(p.ok()) << p.error.toStdString();
                    ASSERT_EQ(p.image, qtReaderPicture(path, d == 1 ? QSize() : reduced));
                }
            }
        }
    }
}

// At 1/8 a progressive file is whole once its DC is: a fault in a scan after that is never met
// there, while the full picture meets it. (The pixels at 1/8 are held to Qt's reader above.)
// At 1/8 a progressive file is read only up to the scan that makes every DC whole, where that is
// all the decoder's transform takes: the picture is then that of the whole file, and a damage in
// the scans after it goes unseen. Subsampled chroma takes more than its DC, so such a file is read
// whole.
TEST(JpegDecoder, AProgressiveFileAtAnEighthStopsReadingOnceItsDcIsWhole)
{
    std::mt19937 rng(53);
    const QImage picture = photoLike(96, 64, rng);
    const QSize eighth(12, 8);
    const auto atAnEighth = [&](const QByteArray& bytes) {
        return picture::decodePicture(bytes, qRgb(255, 255, 255), [&](QSize) { return eighth; });
    };
    const struct {
        const char* name;
        int sample;
        bool stopsEarly;
    } cases[] = { { "4:4:4", 1, true }, { "4:2:0", 2, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray baseline = encodeJpeg(picture, { JpegKind::Colour::Rgb, c.sample, c.sample, false });
        QByteArray bytes = encodeJpeg(picture, { JpegKind::Colour::Rgb, c.sample, c.sample, true });
        const picture::LoadedPicture reduced = atAnEighth(bytes);
        ASSERT_TRUE(reduced.ok()) << reduced.error.toStdString();
        EXPECT_EQ(reduced.image.size(), eighth);
        // The same coefficients in another order: the same picture.
        EXPECT_EQ(reduced.image, atAnEighth(baseline).image);
        // The last scan's component named wrongly: fatal to whoever decodes that scan.
        const qsizetype lastScan = bytes.lastIndexOf("\xFF\xDA");
        ASSERT_GT(lastScan, 0);
        bytes[lastScan + 5] = char(0x77);
        EXPECT_EQ(atAnEighth(bytes).ok(), c.stopsEarly);
        const picture::LoadedPicture full = picture::decodePicture(bytes, qRgb(255, 255, 255));
        EXPECT_TRUE(full.error.contains("cannot be read as a picture")) << full.error.toStdString();
    }
}

TEST(StreamedBmp, SameBytesAsTheWholePicture)
{
    std::mt19937 rng(31);
    const QImage picture = randomPicture(45, 27, rng);
    QByteArray rows24, rows32, topDown24;
    for (int y = picture.height() - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            row.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
            rows32.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\x7f');
        }
        row.append(QByteArray((4 - row.size() % 4) % 4, '\0'));
        rows24 += row;
        topDown24.prepend(row);
    }
    const struct {
        const char* name;
        QByteArray file;
    } files[] = {
        { "24-bit bottom-up", bmpFile(infoHeader(40, 45, 27, 24, 0), rows24) },
        { "24-bit top-down", bmpFile(infoHeader(40, 45, -27, 24, 0), topDown24) },
        { "24-bit V5 header", bmpFile(infoHeader(124, 45, 27, 24, 0), rows24) },
        { "32-bit", bmpFile(infoHeader(40, 45, 27, 32, 0), rows32) },
    };
    QTemporaryDir dir;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath(QString::fromLatin1(f.name) + ".bmp");
        ASSERT_TRUE(writeFile(path, f.file));
        for (const auto& s : { averaging(16, 16, 1, 40), averaging(100, 9, 0, 100) }) {
            const BothPaths both = drawBoth(path, s);
            ASSERT_TRUE(both.didStream);
            ASSERT_EQ(both.streamed, both.whole);
        }
    }
    // One row short: left to the whole-picture reader, which refuses it.
    const QString shortFile = dir.filePath("short.bmp");
    ASSERT_TRUE(writeFile(shortFile, files[0].file.chopped(140)));
    EXPECT_FALSE(picture::openPictureRows(shortFile).rows);
}

TEST(StreamedJpeg, CutShortOrCorruptFailsWithItsReasonAndWritesNothing)
{
    std::mt19937 rng(37);
    const QByteArray progressive = encodeJpeg(photoLike(64, 48, rng), { JpegKind::Colour::Rgb, 2, 2, true });
    // A later scan that names a component the frame does not have: fatal in the middle of decoding.
    QByteArray badScan = progressive;
    const qsizetype secondScan = badScan.indexOf("\xFF\xDA", badScan.indexOf("\xFF\xDA") + 2);
    ASSERT_GT(secondScan, 0);
    badScan[secondScan + 5] = char(0x77);

    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        { "cut inside its picture", progressive.chopped(60), "cut short" },
        { "a scan for no component", badScan, "cannot be read as a picture" },
        { "no frame at all", progressive.left(20) + QByteArray("\xFF\xD9", 2), "cannot be read" },
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("bad.jpg");
        ASSERT_TRUE(writeFile(path, c.bytes));
        picture::PictureSurface loadPic, view;
        const ConversionResult r
            = convertFile(path, dir.filePath("out.bmp"), averaging(16, 16, 1, 40), loadPic, view);
        EXPECT_EQ(r.outcome, ConversionResult::Outcome::Failed);
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.reason))) << r.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.bmp")));
    }
}

// A file whose bytes read until `failFrom`, where the disk reports an error; or, with `cut`, where
// it ends, as a file cut short while it is read (its size still the whole).
class FailingFile final : public QIODevice {
public:
    FailingFile(QByteArray bytes, qint64 failFrom, bool cut = false)
        : bytes_(std::move(bytes))
        , failFrom_(failFrom)
        , cut_(cut)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return bytes_.size(); }

protected:
    qint64 readData(char* data, qint64 most) override
    {
        if (pos() >= failFrom_ && cut_)
            return 0;
        if (pos() >= failFrom_) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = std::min(most, failFrom_ - pos());
        std::memcpy(data, bytes_.constData() + pos(), std::size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 failFrom_;
    bool cut_;
};

TEST(RowSources, AReadErrorFailsWithItsReasonRatherThanAGreyPicture)
{
    std::mt19937 rng(47);
    const QImage picture = photoLike(96, 64, rng);
    const QByteArray baseline = encodeJpeg(picture, {});
    const QByteArray progressive = encodeJpeg(picture, { JpegKind::Colour::Rgb, 2, 2, true });
    const QByteArray bmp = picture::encodeBmp24(picture);
    const QString reason = QStringLiteral("the file cannot be read (Input/output error)");
    // The headers lie in the first half of each file; the error comes while the pixels are read.
    const auto failingHalf
        = [](const QByteArray& bytes) { return std::make_unique<FailingFile>(bytes, bytes.size() / 2); };
    const auto bmpDevice = failingHalf(bmp); // outlives the rows read from it
    const struct {
        const char* name;
        std::unique_ptr<picture::RowSource> rows;
    } sources[] = {
        { "baseline JPEG", std::make_unique<picture::JpegRowSource>(failingHalf(baseline)) },
        { "progressive JPEG", std::make_unique<picture::JpegRowSource>(failingHalf(progressive)) },
        { "BMP", picture::openBmp(*bmpDevice)->takeRows() },
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        ASSERT_TRUE(source.rows);
        std::vector<unsigned char> row(std::size_t(picture.width()) * 4);
        bool read = true;
        for (int y = 0; y < picture.height() && read; ++y)
            read = source.rows->readRow(row.data());
        EXPECT_FALSE(read);
        EXPECT_EQ(source.rows->error(), reason);
    }
    // Read whole, too: not taken for a file cut short either.
    for (const QByteArray& bytes : { baseline, progressive }) {
        const auto file = failingHalf(bytes);
        const picture::LoadedPicture whole = picture::decodePicture(*file, qRgb(255, 255, 255));
        EXPECT_TRUE(whole.image.isNull());
        EXPECT_EQ(whole.error, reason);
    }
}

TEST(JpegDecoder, AFileCutShortWhileItIsReadFailsRatherThanComingOutGrey)
{
    std::mt19937 rng(53);
    const QImage picture = photoLike(96, 64, rng);
    const QString reason = QStringLiteral("the JPEG file is cut short");
    for (const bool progressive : { false, true }) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const QByteArray bytes = encodeJpeg(picture, { JpegKind::Colour::Rgb, 2, 2, progressive });
        const auto cutHalf
            = [&bytes] { return std::make_unique<FailingFile>(bytes, bytes.size() / 2, true); };
        picture::JpegRowSource rows(cutHalf());
        ASSERT_TRUE(rows.ok());
        std::vector<unsigned char> row(std::size_t(picture.width()) * 4);
        bool read = true;
        for (int y = 0; y < picture.height() && read; ++y)
            read = rows.readRow(row.data());
        EXPECT_FALSE(read);
        EXPECT_EQ(rows.error(), reason);

        const auto whole = cutHalf();
        const picture::DecodedJpeg decoded = picture::decodeJpeg(*whole, 1);
        EXPECT_TRUE(decoded.image.isNull());
        EXPECT_EQ(decoded.error, reason);
    }
}

TEST(StreamedJpeg, ConvertsThroughGetPictureWithTheSameOutputFile)
{
    std::mt19937 rng(41);
    QTemporaryDir dir;
    const QString path = dir.filePath("Photo.jpg");
    ASSERT_TRUE(writeFile(path, withOrientation(encodeJpeg(photoLike(120, 80, rng), {}), 6)));
    const Settings s = averaging(64, 64, 1, 40);
    const BothPaths both = drawBoth(path, s);
    picture::PictureSurface loadPic, view;
    const ConversionResult r = convertPicture(path, s, loadPic, view);
    ASSERT_EQ(r.outcome, ConversionResult::Outcome::Converted) << r.error.toStdString();
    EXPECT_EQ(readFile(r.output), picture::encodeBmp24(both.whole));
    EXPECT_EQ(loadPic.scaleWidth(), 80); // the upright size, though no pixels were kept
    EXPECT_EQ(loadPic.scaleHeight(), 120);
}

} // namespace

namespace {

TEST(StreamedJpeg, LimitsOfPicturesReadRowByRow)
{
    QTemporaryDir dir;
    std::mt19937 rng(43);
    // Far wider than a picture read whole may be: read row by row it converts, and so it does
    // by the plain method, which holds it only at an eighth of its size.
    const QString wide = dir.filePath("wide.jpg");
    ASSERT_TRUE(writeFile(wide, encodeJpeg(photoLike(40000, 8, rng), { JpegKind::Colour::Grey })));
    picture::PictureSurface loadPic, view;
    ConversionResult r;
    for (const std::int16_t commit : { 1, 0 }) {
        SCOPED_TRACE(commit);
        Settings s = averaging(64, 64, 1, 40);
        s.commit = commit;
        r = convertFile(wide, dir.filePath("wide.bmp"), s, loadPic, view);
        ASSERT_EQ(r.outcome, ConversionResult::Outcome::Converted) << r.error.toStdString();
        EXPECT_EQ(view.image().size(), QSize(64, 1));
    }

    // Headers that claim more than the limits: refused before anything is decoded, with the size.
    QByteArray huge = encodeJpeg(photoLike(16, 16, rng), {});
    const qsizetype frame = huge.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    huge.replace(frame + 5, 4, QByteArray("\xEA\x60\xEA\x60", 4)); // 60000 × 60000
    QByteArray tooWide = bmpFile(infoHeader(40, 70000, 1, 24, 0), QByteArray(210000, '\0'));
    for (const auto& [name, bytes, size] : { std::tuple { "huge.jpg", huge, "60000 × 60000" },
             std::tuple { "wide.bmp", tooWide, "70000 × 1" } }) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(writeFile(path, bytes));
        r = convertFile(path, dir.filePath("out.bmp"), averaging(64, 64, 1, 40), loadPic, view);
        EXPECT_EQ(r.outcome, ConversionResult::Outcome::Failed);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(size))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains("65500 a side")) << r.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.bmp")));
    }
}

} // namespace
