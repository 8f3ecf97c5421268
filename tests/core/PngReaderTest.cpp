/*
 * Holds PNG decoding, of the whole picture and row by row, against what libpng's own reader makes
 * of the same samples. Files are encoded from seeded random samples and opened through the format
 * lookup, decodePicture or openPictureRows; pixels, sizes and turns are then compared. Further
 * tests carry both paths on to the resized output, which must be identical, and feed in damaged
 * and oversized files to see what is said on refusal. The last builds a small colour profile and
 * expects it back unchanged.
 */
#include "convert/ConvertPicture.h"
#include "convert/ResampleSettings.h"
#include "picture/AlphaOver.h"
#include "picture/PictureDecoder.h"
#include "picture/PictureReader.h"
#include "picture/PictureRows.h"
#include "resample/DrawResized.h"

#include "Fixtures.h"
#include "PngEncoder.h"
#include "QtPrinters.h"
#include "BothMethods.h"
#include "TestSettings.h"
#include "Turned.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <png.h>

#include <cstring>

using namespace thumbrix;
using namespace fixtures;
using T = QImageIOHandler::Transformation;

namespace {

// Members are destroyed in reverse order, so the reader goes before the buffer it was opened on.
// The buffer lives on the heap, so its address stays the same when an Opened is moved.
struct Opened {
    std::unique_ptr<QBuffer> file;
    std::unique_ptr<picture::PictureReader> reader;
};

Opened openWithTable(const QByteArray& bytes)
{
    Opened o { std::make_unique<QBuffer>(), nullptr };
    o.file->setData(bytes);
    o.file->open(QIODevice::ReadOnly);
    // Peeking leaves the buffer at its first byte, so the format opens the file from its start.
    // Bytes of no known format leave the reader null, which callers assert on first.
    if (const picture::PictureFormat* format = picture::formatOf(o.file->peek(picture::kFormatHeadBytes)))
        o.reader = format->open(*o.file);
    return o;
}

// Gives openPictureRows a buffer to own, already open for reading and holding its own reference to
// the bytes, so a temporary QByteArray may be passed.
std::unique_ptr<QBuffer> bufferOf(const QByteArray& bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// Each kind gives the colour type, the bit depth, whether it is interlaced and whether it has
// transparency outside an alpha channel. The last two are left out where both are false.
const struct {
    const char* name;
    PngKind kind;
} kKinds[] = {
    { "grey 1-bit", { PNG_COLOR_TYPE_GRAY, 1 } },
    { "grey 2-bit", { PNG_COLOR_TYPE_GRAY, 2 } },
    { "grey 4-bit", { PNG_COLOR_TYPE_GRAY, 4 } },
    { "grey 8-bit", { PNG_COLOR_TYPE_GRAY, 8 } },
    { "grey 16-bit", { PNG_COLOR_TYPE_GRAY, 16 } },
    { "grey 2-bit, one level transparent", { PNG_COLOR_TYPE_GRAY, 2, false, true } },
    { "grey 8-bit, one level transparent", { PNG_COLOR_TYPE_GRAY, 8, false, true } },
    { "grey and alpha 8-bit", { PNG_COLOR_TYPE_GRAY_ALPHA, 8 } },
    { "grey and alpha 16-bit", { PNG_COLOR_TYPE_GRAY_ALPHA, 16 } },
    { "RGB 8-bit", { PNG_COLOR_TYPE_RGB, 8 } },
    { "RGB 16-bit", { PNG_COLOR_TYPE_RGB, 16 } },
    { "RGB 8-bit, one colour transparent", { PNG_COLOR_TYPE_RGB, 8, false, true } },
    { "palette 1-bit", { PNG_COLOR_TYPE_PALETTE, 1 } },
    { "palette 2-bit with transparent entries", { PNG_COLOR_TYPE_PALETTE, 2, false, true } },
    { "palette 4-bit", { PNG_COLOR_TYPE_PALETTE, 4 } },
    { "palette 8-bit with transparent entries", { PNG_COLOR_TYPE_PALETTE, 8, false, true } },
    { "RGBA 8-bit", { PNG_COLOR_TYPE_RGB_ALPHA, 8 } },
    { "RGBA 16-bit", { PNG_COLOR_TYPE_RGB_ALPHA, 16 } },
    { "interlaced RGB 8-bit", { PNG_COLOR_TYPE_RGB, 8, true } },
    { "interlaced palette 4-bit with transparent entries", { PNG_COLOR_TYPE_PALETTE, 4, true, true } },
    { "interlaced RGBA 16-bit", { PNG_COLOR_TYPE_RGB_ALPHA, 16, true } },
};

TEST(PngReader, EveryKindAsLibpngsOwnReaderGivesIt)
{
    // The fixed seed makes the same files on every run, so a failure can be repeated.
    std::mt19937 rng(61);
    for (const auto& k : kKinds) {
        // Widths of 37 and 9 end a row of small samples inside a byte: 37 one-bit pixels take five
        // bytes, with three bits left over. A single pixel leaves all but the first interlacing
        // pass empty.
        for (const QSize size : { QSize(37, 23), QSize(1, 1), QSize(9, 1), QSize(1, 12) }) {
            SCOPED_TRACE(testing::Message() << k.name << " " << size.width() << "x" << size.height());
            // An interlaced file is held to the same samples stored plainly: libpng's simplified
            // reader places an interlaced 16-bit file's transparent pixels wrongly.
            const std::mt19937 start = rng;
            const QByteArray file = encodePng(size.width(), size.height(), k.kind, rng);
            // Starts from the state the generator had before the first encoding, so both files
            // hold the same samples and differ only in interlacing.
            std::mt19937 again = start;
            PngKind plain = k.kind;
            plain.interlaced = false;
            const QImage reference = referencePng(encodePng(size.width(), size.height(), plain, again));
            ASSERT_FALSE(reference.isNull());

            Opened whole = openWithTable(file);
            ASSERT_TRUE(whole.reader);
            ASSERT_EQ(whole.reader->error(), "");
            EXPECT_EQ(whole.reader->storedSize(), size);
            const QImage image = whole.reader->readWhole();
            ASSERT_FALSE(image.isNull()) << whole.reader->error().toStdString();
            // The mask finds the grey and RGB types with an alpha channel; transparent palette
            // entries and single transparent colours show only in the kind's flag.
            const bool transparent = (k.kind.colourType & PNG_COLOR_MASK_ALPHA) || k.kind.transparency;
            EXPECT_EQ(image.format(), transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            // Image comparison also compares formats, so an opaque RGB32 picture is converted
            // first, which gives its pixels full alpha.
            ASSERT_EQ(image.convertToFormat(QImage::Format_ARGB32), reference);

            // Row by row the same pixels, unless interlaced, which is only read whole.
            picture::PictureRows opened = picture::openPictureRows(bufferOf(file));
            ASSERT_EQ(bool(opened.rows), !k.kind.interlaced);
            if (!opened.rows)
                continue;
            EXPECT_EQ(opened.rows->hasAlpha(), transparent);
            // Takes the whole picture's format, so the final comparison is of pixels alone. Rows
            // are read in order from the top, one call to a scan line.
            QImage rows(size, image.format());
            for (int y = 0; y < size.height(); ++y)
                ASSERT_TRUE(opened.rows->readRow(rows.scanLine(y))) << opened.rows->error().toStdString();
            EXPECT_EQ(rows, image);
        }
    }
}

// A TIFF-structured EXIF block holding only the orientation.
QByteArray exifOrientation(int orientation)
{
    // A big-endian header whose first directory starts at byte 8 and has one entry. The lengths
    // are given explicitly because the literals contain zero bytes, which would otherwise end
    // them.
    QByteArray b("MM\0*\0\0\0\x08\0\x01", 10);
    b.append("\x01\x12\0\x03\0\0\0\x01", 8);
    // A two-byte value sits at the front of its four-byte field: orientation 6 is stored as 0, 6,
    // 0, 0. The four zeros after it say that no further directory follows.
    b.append(char(0)).append(char(orientation)).append(QByteArray(2, '\0'));
    b.append(QByteArray(4, '\0'));
    return b;
}

TEST(PngReader, TurnedByItsExifWhereverTheChunkLies)
{
    // Indexed by the EXIF orientation less one: orientation 6 takes entry 5, a quarter turn
    // clockwise.
    const QImageIOHandler::Transformations expected[] = { T::TransformationNone, T::TransformationMirror,
        T::TransformationRotate180, T::TransformationFlip, T::TransformationFlipAndRotate90,
        T::TransformationRotate90, T::TransformationMirrorAndRotate90, T::TransformationRotate270 };
    std::mt19937 rng(67);
    for (const bool after : { false, true }) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message()
                << "orientation " << orientation << (after ? " after" : " before") << " the picture data");
            // Sides of 13 and 7 make a missed quarter turn show in the size as well as in the
            // pixels.
            const QByteArray file = encodePng(
                13, 7, { PNG_COLOR_TYPE_RGB_ALPHA, 8 }, rng, { exifOrientation(orientation), after, {} });
            // Makes sure that the encoder put the chunk on the side of the picture data this round
            // is about.
            ASSERT_EQ(file.indexOf("eXIf") > file.indexOf("IDAT"), after);
            const picture::LoadedPicture p = picture::decodePicture(file, qRgb(255, 255, 255));
            ASSERT_TRUE(p.ok()) << p.error.toStdString();
            // The reference is still as stored, so it is laid over the same white and then turned
            // here, as decodePicture is expected to have done.
            const QImage upright
                = turned(picture::alphaOverBackground(referencePng(file), qRgb(255, 255, 255)),
                    expected[orientation - 1]);
            EXPECT_EQ(p.fullSize, upright.size());
            EXPECT_EQ(p.image, upright);
            // The row path reports the turn instead of applying it, and knows it on opening, even
            // when the chunk lies behind the picture data.
            EXPECT_EQ(picture::openPictureRows(bufferOf(file)).transformation, expected[orientation - 1]);
        }
    }
}

TEST(PngReader, RowsConvertToTheSameBytesAsTheWholePicture)
{
    std::mt19937 rng(71);
    const PngKind kinds[] = { { PNG_COLOR_TYPE_RGB_ALPHA, 16 }, { PNG_COLOR_TYPE_PALETTE, 4, false, true },
        { PNG_COLOR_TYPE_GRAY, 1 }, { PNG_COLOR_TYPE_RGB, 8 } };
    for (const PngKind& kind : kinds) {
        // As stored, and with a quarter turn, where a stored row becomes a column of the upright
        // picture.
        for (const int orientation : { 1, 6 }) {
            const QByteArray file = encodePng(83, 41, kind, rng, { exifOrientation(orientation), true, {} });
            // For the 83 × 41 picture, 16 × 16 is smaller both ways, while 100 × 9 is wider and
            // lower.
            for (const Settings& s : { averaging(16, 16, 1, 40), averaging(100, 9, 0, 100) }) {
                SCOPED_TRACE(testing::Message() << kind.colourType << "/" << kind.bitDepth << " orientation "
                                                << orientation << " -> " << s.width << "x" << s.height);
                const picture::LoadedPicture p = picture::decodePicture(file, qRgb(255, 255, 255));
                ASSERT_TRUE(p.ok());
                picture::PictureSurface loadPic, whole, streamed;
                loadPic.setPicture(p.image, p.fullSize);
                ASSERT_TRUE(drawResized(targetSize(s), resampleMethod(s), s.rate, loadPic, whole));

                picture::PictureRows opened = picture::openPictureRows(bufferOf(file));
                ASSERT_TRUE(opened.rows);
                // Takes over the rows and lays them on the white that decodePicture used. Only the
                // rows are moved out of opened, so its transformation can still be read below.
                const auto rows = picture::opaqueRows(std::move(opened.rows), qRgb(255, 255, 255));
                ASSERT_TRUE(drawResizedRows(targetSize(s), s.rate, *rows, rowLayoutFor(opened.transformation, rows->bottomUp()), streamed));
                EXPECT_EQ(streamed.image(), whole.image());
            }
        }
    }
}

// The offset of the first byte of the first IDAT chunk's data.
qsizetype pictureData(const QByteArray& file)
{
    // A chunk's data follows its four-letter type directly. The file must have an IDAT chunk, as a
    // failed search would give a meaningless offset.
    return file.indexOf("IDAT") + 4;
}

TEST(PngReader, RefusalsSayWhyOnBothPaths)
{
    std::mt19937 rng(73);
    const QByteArray file = encodePng(64, 48, { PNG_COLOR_TYPE_RGB, 8 }, rng);
    QByteArray badChecksum = file;
    // Changes one byte inside the chunk's data and leaves the stored checksum as it was, so the
    // two disagree.
    badChecksum[pictureData(file) + 10] = char(badChecksum[pictureData(file) + 10] ^ 0x55);
    // The signature, the chunk's length and its type take 16 bytes; the width follows in bytes 16
    // to 19, highest first, so byte 19 is its lowest.
    QByteArray wrongHeader = encodePng(1, 1, { PNG_COLOR_TYPE_RGB, 8 }, rng);
    wrongHeader[19] = 2; // 2 pixels wide, which the header's checksum does not match
    // Eight bytes are the signature alone. The end chunk has no data, so its length, type and
    // checksum make the 12 bytes chopped off.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        { "cut inside its picture data", file.left(pictureData(file) + 200), "the PNG file is cut short" },
        { "cut before its end chunk", file.chopped(12), "the PNG file is cut short" },
        { "a wrong checksum in its picture data", badChecksum, "a chunk's checksum is wrong" },
        { "only the signature", file.left(8), "the PNG file is cut short" },
        { "a header that says nothing", file.left(8) + QByteArray("\0\0\0\0IEND\xae\x42\x60\x82", 12),
            "the PNG file is damaged" },
        { "its header's checksum wrong", wrongHeader, "a chunk's checksum is wrong" },
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const picture::LoadedPicture p = picture::decodePicture(c.bytes, qRgb(255, 255, 255));
        EXPECT_FALSE(p.ok());
        EXPECT_TRUE(p.error.contains(QString::fromUtf8(c.reason))) << p.error.toStdString();
        const QString path = dir.filePath("bad.png");
        ASSERT_TRUE(writeFile(path, c.bytes));
        // The same bytes again, now from a file on disk and through both resampling methods, which
        // must give the same reason.
        expectBothMethodsRefuse(path, dir.filePath("out.bmp"), c.reason);
    }
}

TEST(PngReader, WholeAndByRowsWithinTheirOwnLimits)
{
    std::mt19937 rng(83);
    // One pixel more than the whole-picture limit of 16384, yet still within what the row path
    // opens.
    const QByteArray wide = encodePng(16385, 1, { PNG_COLOR_TYPE_GRAY, 1 }, rng);
    const picture::LoadedPicture p = picture::decodePicture(wide, qRgb(255, 255, 255));
    EXPECT_TRUE(p.error.contains("16385 × 1")) << p.error.toStdString();
    EXPECT_TRUE(p.error.contains("at most 16384 pixels a side")) << p.error.toStdString();
    EXPECT_TRUE(picture::openPictureRows(bufferOf(wide)).rows);

    // The row path has a limit of its own. One-bit samples keep even this row to 8188 bytes, so it
    // is the width that is refused and not the amount of data.
    const picture::PictureRows tooWide
        = picture::openPictureRows(bufferOf(encodePng(65501, 1, { PNG_COLOR_TYPE_GRAY, 1 }, rng)));
    EXPECT_FALSE(tooWide.rows);
    EXPECT_TRUE(tooWide.refusal.contains("65501 × 1")) << tooWide.refusal.toStdString();
}

// An ICC profile of a header and one tag of random bytes: all that libpng checks. (libpng drops
// an iCCP chunk of fewer than 82 bytes, so its data must not compress to almost nothing.)
QByteArray iccProfile(const char* colourSpace, std::mt19937& rng)
{
    // 128 bytes of header, 4 for the tag count, 12 for one tag entry and 160 of tag data make 304.
    QByteArray b(304, '\0');
    // Writes a number with its highest byte first: 304 becomes 0, 0, 1, 48.
    const auto put = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(v >> (24 - 8 * i));
    };
    put(0, 304);
    put(8, 0x02100000);
    b.replace(12, 4, "mntr");
    // The colour space must be four characters long, hence the space in "RGB "; another length
    // would shift what follows.
    b.replace(16, 4, colourSpace);
    b.replace(20, 4, "XYZ ");
    b.replace(36, 4, "acsp");
    put(68, 0x0000F6D6); // the D50 white point
    put(72, 0x00010000);
    put(76, 0x0000D32D);
    put(128, 1); // one tag of a private kind, in the bytes behind the table
    b.replace(132, 4, "zzzz");
    // The tag's data starts at 144, right behind the table, and its 160 bytes end exactly at the
    // profile's end.
    put(136, 144);
    put(140, 160);
    for (int i = 144; i < 304; ++i)
        b[i] = char(rng());
    return b;
}

TEST(PngReader, HandsOnItsProfileAndColourModel)
{
    std::mt19937 rng(79);
    // The profile's colour space has to suit the file's colour type, as libpng rejects an RGB
    // profile in a grey file and the other way round.
    const struct {
        PngKind kind;
        const char* space;
        picture::ColourModel model;
    } cases[] = {
        { { PNG_COLOR_TYPE_RGB, 8 }, "RGB ", picture::ColourModel::Rgb },
        { { PNG_COLOR_TYPE_GRAY_ALPHA, 16 }, "GRAY", picture::ColourModel::Grey },
    };
    for (const auto& c : cases) {
        const QByteArray profile = iccProfile(c.space, rng);
        const Opened tagged = openWithTable(encodePng(5, 5, c.kind, rng, { {}, false, profile }));
        ASSERT_TRUE(tagged.reader);
        EXPECT_EQ(tagged.reader->iccProfile(), profile);
        EXPECT_EQ(tagged.reader->colourModel(), c.model);
        // The same kind without a profile gives an empty one, not a default.
        EXPECT_EQ(openWithTable(encodePng(5, 5, c.kind, rng)).reader->iccProfile(), QByteArray());
    }
}

} // namespace
