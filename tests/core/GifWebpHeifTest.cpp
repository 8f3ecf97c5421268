/*
 * Checks how GIF, WebP, HEIC and AVIF pictures are read, using small files encoded in memory. Most
 * tests pass the bytes to decodePicture and compare the result with a picture put together by hand
 * or with the decode of the format's own library; some also open a reader to see what the header
 * alone gives. Damaged copies of good files check the error texts, and one test runs whole
 * conversions through files on disk. White is the background on both sides of the comparisons, so
 * transparent pixels can be compared as plain colours.
 */
#include "convert/ConvertPicture.h"
#include "picture/AlphaOver.h"
#include "picture/PictureDecoder.h"
#include "picture/PictureReader.h"

#include "AvifEncoder.h"
#include "FormatEncoders.h"
#include "QtPrinters.h"
#include "TestSettings.h"
#include "WrittenFormats.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <random>

using namespace thumbrix;
using namespace fixtures;

namespace {

// The background given to the decoder and used in the expected pictures; the two must agree, or
// transparent pixels would differ.
const QRgb kWhite = qRgb(255, 255, 255);

// Every pixel its own colour; with alpha, from clear to opaque along the rows.
QImage gradient(QSize size, bool alpha)
{
    // Red and green grow across the whole size, while blue and alpha wrap at 256. In the top row
    // alpha goes 0, 37, 74 and so on up to 222 at x = 6, then 259 wraps to 3 at x = 7, so strong
    // steps in alpha lie side by side.
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                qRgba(x * 255 / size.width(), y * 255 / size.height(), (x + y) * 7 % 256,
                    alpha ? (x * 37 + y * 11) % 256 : 255));
    }
    return image;
}

QImage laidOverWhite(const QImage& picture)
{
    // Converting first gives an RGB32 picture an alpha of 255 throughout, so opaque and
    // transparent pictures can take the same path.
    return picture::alphaOverBackground(picture.convertToFormat(QImage::Format_ARGB32), kWhite);
}

// The caller owns the buffer and declares it before the reader, so that the reader is destroyed
// first. Peeking leaves the position at the start for the reader; bytes of no known format give
// null.
std::unique_ptr<picture::PictureReader> openReader(QBuffer& buffer, const QByteArray& bytes)
{
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const picture::PictureFormat* format = picture::formatOf(buffer.peek(picture::kFormatHeadBytes));
    return format ? format->open(buffer) : nullptr;
}

// What a GIF's first frame shows, put together by hand: the frame's colours on a white screen,
// which is wide enough for the frame when the file says less.
QImage shownGif(QSize screen, const std::vector<QRgb>& colours, const GifFrame& frame)
{
    // QRect::right() is the last column inside the rectangle, hence the + 1. A 4 × 3 frame at (1,
    // 0) on a 0 × 0 screen has right() = 4 and gives a 5 × 3 picture whose first column stays
    // white.
    QImage image(
        screen.expandedTo(QSize(frame.rect.right() + 1, frame.rect.bottom() + 1)), QImage::Format_RGB32);
    image.fill(kWhite);
    const std::vector<QRgb>& table = frame.localColours.empty() ? colours : frame.localColours;
    for (int y = 0; y < frame.rect.height(); ++y) {
        for (int x = 0; x < frame.rect.width(); ++x) {
            // Indices are top-down even for an interlaced frame, so the expected picture does not
            // depend on the order in which the file stores its rows.
            const int index = frame.indices[std::size_t(y * frame.rect.width() + x)];
            // A transparent value of -1 matches no index, since indices are unsigned bytes; every
            // pixel is then painted.
            if (index != frame.transparent)
                image.setPixel(frame.rect.x() + x, frame.rect.y() + y, table[std::size_t(index)]);
        }
    }
    return image;
}

// Colours must be from 1 to the size of the table the frame uses, because the indices are taken
// modulo it. The row number is added so that rows shift against each other: with 23 columns and 6
// colours, row 0 starts 0, 5, 4 and row 1 starts with 116 % 6 = 2.
GifFrame gifFrame(QRect rect, int colours, int transparent = -1, bool interlaced = false)
{
    GifFrame frame { rect, {}, transparent, interlaced, {} };
    for (int i = 0; i < rect.width() * rect.height(); ++i)
        frame.indices.push_back(static_cast<unsigned char>((i * 5 + i / rect.width()) % colours));
    return frame;
}

// Six entries, so frames drawn with this table are made with at most 6 colours; a higher index
// would read past its end in shownGif.
const std::vector<QRgb> kPalette { qRgb(200, 0, 0), qRgb(0, 150, 0), qRgb(0, 0, 250), qRgb(20, 30, 40),
    qRgb(255, 255, 0), qRgb(9, 99, 199) };

// One row of the comparison test. The file is made only when the test asks for it, and the same
// bytes are then handed to shown, so both decoders work on one encoding.
struct Kind {
    const char* name;
    std::function<std::optional<QByteArray>()> file; // none: this libheif cannot encode it
    std::function<QImage(const QByteArray&)> shown; // what the format's own decoder shows, over white
    // The largest colour difference let through; 0 asks for the very same colours.
    int tolerance;
};

// The lambdas copy their captures because they run after this call has returned. The expected
// picture comes from the first frame alone, so frames must not be empty.
Kind gifKind(const char* name, QSize screen, std::vector<GifFrame> frames)
{
    return { name, [=] { return gifFile(screen, kPalette, frames); },
        [=](const QByteArray&) { return shownGif(screen, kPalette, frames.front()); }, 0 };
}

// The fields not set here keep their defaults: orientation 1, no EXIF block, no profile and no
// thumbnails.
HeifEncoding heifEncoding(HeifCodec codec, int bitDepth = 8, bool grey = false)
{
    HeifEncoding encoding;
    encoding.codec = codec;
    encoding.bitDepth = bitDepth;
    encoding.grey = grey;
    return encoding;
}

// AVIF is libavif's to read, HEIC libheif's: each is held to its own library's decode.
Kind heifKind(const char* name, QImage picture, HeifEncoding encoding, int tolerance)
{
    // The codec settles the reference decoder as well as the encoding, and only this flag is
    // captured for it. Kinds of 8 bits are held to an exact match; those of 10 and 12 bits may be
    // off by 2.
    const bool avif = encoding.codec == HeifCodec::Av1;
    return { name, [=] { return heifFile(picture, encoding); },
        [avif](const QByteArray& f) { return laidOverWhite(avif ? decodeAvif(f) : libheifDecode(f)); }, tolerance };
}

std::vector<Kind> kinds()
{
    const QSize size(23, 17);
    // The indices are made modulo 2 because the frame's own table has two entries. Index 1 is the
    // transparent one, so only qRgb(1, 2, 3) is ever painted.
    GifFrame withLocal = gifFrame(QRect(2, 3, 5, 4), 2, 1);
    withLocal.localColours = { qRgb(1, 2, 3), qRgb(4, 5, 6) };
    // For lossless kinds the source picture is itself the expected result, so the file's bytes are
    // ignored. Lossy kinds cannot use this and compare with the library's decode of the same
    // bytes.
    const auto asIs = [](const QImage& p) { return [p](const QByteArray&) { return laidOverWhite(p); }; };
    const QImage opaque = gradient(size, false), clear = gradient(size, true);
    return {
        gifKind("GIF palette", size, { gifFrame(QRect(QPoint(), size), 6) }),
        gifKind("GIF transparent index", size, { gifFrame(QRect(QPoint(), size), 6, 2) }),
        gifKind("GIF interlaced", QSize(5, 11), { gifFrame(QRect(0, 0, 5, 11), 6, -1, true) }),
        gifKind("GIF first frame at an offset, own colour table, then another frame", size,
            { withLocal, gifFrame(QRect(QPoint(), size), 6) }),
        gifKind("GIF screen smaller than its first frame", QSize(0, 0), { gifFrame(QRect(1, 0, 4, 3), 6) }),
        { "WebP lossless", [=] { return webpFile(opaque); }, asIs(opaque), 0 },
        { "WebP lossless with alpha", [=] { return webpFile(clear); }, asIs(clear), 0 },
        { "WebP lossy", [=] { return webpFile(opaque, 80.f); },
            [](const QByteArray& f) { return libwebpDecode(f); }, 0 },
        { "WebP lossy with alpha", [=] { return webpFile(clear, 80.f); },
            [](const QByteArray& f) { return laidOverWhite(libwebpDecode(f)); }, 0 },
        { "WebP animation's first frame",
            [=] {
                // The second frame is opaque and would hide the first, so a reader that showed it
                // or laid it on top would fail the comparison.
                return animatedWebp({ clear, opaque });
            },
            asIs(clear), 0 },
        heifKind("HEIC 8-bit", opaque, heifEncoding(HeifCodec::Hevc), 0),
        heifKind("HEIC with alpha", clear, heifEncoding(HeifCodec::Hevc), 0),
        heifKind("HEIC grey", opaque, heifEncoding(HeifCodec::Hevc, 8, true), 0),
        heifKind("HEIC 10-bit", opaque, heifEncoding(HeifCodec::Hevc, 10), 2),
        heifKind("AVIF 8-bit", opaque, heifEncoding(HeifCodec::Av1), 0),
        heifKind("AVIF with alpha", clear, heifEncoding(HeifCodec::Av1), 0),
        heifKind("AVIF 10-bit", opaque, heifEncoding(HeifCodec::Av1, 10), 2),
        heifKind("AVIF 12-bit", opaque, heifEncoding(HeifCodec::Av1, 12), 2),
    };
}

} // namespace

// Each kind is checked twice over: the size its reader gives before any pixels are read, then the
// decoded picture. Failures inside the loop are mostly EXPECTs, so one bad kind does not hide the
// ones after it.
TEST(GifWebpHeif, EveryKindAsItsOwnDecoderShowsIt)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const std::optional<QByteArray> file = kind.file();
        // A codec or depth the installed library cannot encode is reported and passed over, so the
        // test's result does not depend on which encoders are there.
        if (!file) {
            std::cout << "[ SKIPPED  ] " << kind.name << ": Debian's libheif cannot encode it\n";
            continue;
        }
        const QImage shown = kind.shown(*file);
        // The size, from the header alone, is what the picture turns out to be.
        QBuffer buffer;
        // A null reader is compared as an invalid QSize, which fails the check below without being
        // dereferenced.
        const auto reader = openReader(buffer, *file);
        EXPECT_EQ(reader ? reader->storedSize() : QSize(), shown.size());

        // The variable has the namespace's name. This compiles because lookup of a name before ::
        // ignores variables, but it holds only for names followed by ::.
        const picture::LoadedPicture picture = picture::decodePicture(*file, kWhite);
        EXPECT_TRUE(picture.ok()) << picture.error.toStdString();
        EXPECT_EQ(picture.fullSize, shown.size());
        // Colours are compared only at equal sizes; a mismatch is recorded with the decoded size
        // and the loop goes on.
        if (picture.image.size() == shown.size())
            EXPECT_LE(largestColourDifference(picture.image, shown), kind.tolerance);
        else
            ADD_FAILURE() << "decoded at " << picture.image.width() << " × " << picture.image.height();
    }
}

namespace {

// Four corners of distinct colours, each a block wide enough to survive lossy coding.
const QRgb kTopLeft = qRgb(230, 20, 20), kTopRight = qRgb(20, 200, 20), kBottomLeft = qRgb(20, 20, 230),
           kBottomRight = qRgb(240, 240, 30);

// Splits the picture at half its width and height; with an odd side the extra row or column goes
// to the right or bottom. At 64 × 48 each block is 32 × 24, at 16 × 16 it is 8 × 8.
QImage corners(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const bool right = x >= size.width() / 2, bottom = y >= size.height() / 2;
            image.setPixel(
                x, y, bottom ? (right ? kBottomRight : kBottomLeft) : (right ? kTopRight : kTopLeft));
        }
    }
    return image;
}

// Qt's transformations are bit flags, and all four that lay a picture on its side contain the
// Rotate90 bit: Rotate270 is Rotate180 with Rotate90. Rotate180 itself is mirror and flip together
// and lacks it.
bool swapsSides(QImageIOHandler::Transformations turn)
{
    return turn & QImageIOHandler::TransformationRotate90;
}

// Close to a corner's colour, as lossy coding leaves it.
bool near(QRgb a, QRgb b)
{
    // The differences of the three channels are summed. The two closest corner colours, top left
    // and bottom right, are 10 + 220 + 10 = 240 apart, so a limit of 30 cannot take one corner for
    // another.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 30;
}

} // namespace

// EXIF numbers the orientations 1 to 8; each names the stored corner that shows at the top left
// and whether the sides swap. A HEIF's rotation and mirror transforms are written from the same
// numbers, and an EXIF block in it that says otherwise is not applied a second time.
TEST(GifWebpHeif, OrientationByWebpExifAndHeifTransforms)
{
    // Two corners tell all eight orientations apart, as no pair occurs twice. For 6, the stored
    // bottom left shows at the top left and the stored top left at the top right, and 64 × 48
    // becomes 48 × 64.
    const struct {
        int orientation;
        QRgb topLeft, topRight;
        bool swapped;
    } cases[] = {
        { 1, kTopLeft, kTopRight, false },
        { 2, kTopRight, kTopLeft, false },
        { 3, kBottomRight, kBottomLeft, false },
        { 4, kBottomLeft, kBottomRight, false },
        { 5, kTopLeft, kBottomLeft, true },
        { 6, kBottomLeft, kTopLeft, true },
        { 7, kBottomRight, kTopRight, true },
        { 8, kTopRight, kBottomRight, true },
    };
    const QImage stored = corners(QSize(64, 48));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
        HeifEncoding heif;
        heif.orientation = c.orientation;
        // The EXIF block always disagrees with the transforms: 1 gets 2, 7 gets 8 and 8 gets 1.
        // Applying it in place of them or on top of them would put the wrong corners on show.
        heif.exif = exifOrientationBlock(c.orientation % 8 + 1);
        const std::optional<QByteArray> heifBytes = heifFile(stored, heif);
        // An ASSERT, because the optional is dereferenced just below.
        ASSERT_TRUE(heifBytes);
        for (const auto& [format, file] :
            { std::pair { "WebP", webpFile(stored, {}, exifOrientationBlock(c.orientation)) },
                std::pair { "HEIC", *heifBytes } }) {
            SCOPED_TRACE(format);
            const picture::LoadedPicture picture = picture::decodePicture(file, kWhite);
            ASSERT_TRUE(picture.ok()) << picture.error.toStdString();
            const QSize upright = c.swapped ? stored.size().transposed() : stored.size();
            EXPECT_EQ(picture.image.size(), upright);
            EXPECT_EQ(picture.fullSize, upright);
            EXPECT_TRUE(near(picture.image.pixel(0, 0), c.topLeft));
            EXPECT_TRUE(near(picture.image.pixel(upright.width() - 1, 0), c.topRight));
            // From the header alone: the WebP's stored size and its turn; the HEIF's size upright
            // already, since libheif turns it, so that nothing turns it again.
            QBuffer buffer;
            const auto reader = openReader(buffer, file);
            const QImageIOHandler::Transformations turn = reader->transformation();
            // Where the reader leaves the turn to its caller, the stored sides are swapped here;
            // where it has turned the picture already, the transformation is none and the size is
            // taken as it is.
            EXPECT_EQ(swapsSides(turn) ? reader->storedSize().transposed() : reader->storedSize(), upright);
            // Compares two truths: no turn is left to apply exactly when the file is the HEIC or
            // the orientation is 1. The std::string makes this a comparison of text and not of
            // pointers.
            EXPECT_EQ(turn == QImageIOHandler::TransformationNone,
                format == std::string("HEIC") || c.orientation == 1);
        }
    }
}

// The profile and colour model are asked for before readWhole, so they have to come from opening
// the file and not from decoding its pixels.
TEST(GifWebpHeif, ProfilesAreHandedOnAsStored)
{
    // An ICC header's first bytes, of a grey and a colour profile, and a body long enough that
    // the picture's own data starts well past the first bytes of the file.
    const auto profile = [](const char* space) {
        // In an ICC header the colour space stands at byte 16 and the signature acsp at byte 36.
        // Each replacement is four characters for four, "RGB " with its blank included, so the
        // length stays 3000.
        QByteArray icc(3000, '\x11');
        icc.replace(16, 4, space);
        icc.replace(36, 4, "acsp");
        return icc;
    };
    const QImage stored = corners(QSize(16, 16));
    HeifEncoding grey;
    // The picture is coded grey to match its GRAY profile; the expected colour model for it is
    // Grey.
    grey.grey = true;
    grey.icc = profile("GRAY");
    HeifEncoding colour;
    colour.icc = profile("RGB ");
    // Calling value() on an encoding that could not be made throws and fails the test; unlike the
    // comparison of kinds, nothing is skipped here.
    const struct {
        const char* name;
        QByteArray file;
        QByteArray icc;
        picture::ColourModel model;
    } cases[] = {
        { "WebP with an ICCP chunk", webpFile(stored, 90.f, {}, profile("RGB ")), profile("RGB "),
            picture::ColourModel::Rgb },
        { "WebP with an ICCP and an EXIF chunk",
            webpFile(stored, {}, exifOrientationBlock(6), profile("RGB ")), profile("RGB "),
            picture::ColourModel::Rgb },
        { "WebP without", webpFile(stored), {}, picture::ColourModel::Rgb },
        { "HEIC with a colour profile", heifFile(stored, colour).value(), profile("RGB "),
            picture::ColourModel::Rgb },
        { "HEIC grey with a grey profile", heifFile(stored, grey).value(), profile("GRAY"),
            picture::ColourModel::Grey },
        { "HEIC without", heifFile(stored, {}).value(), {}, picture::ColourModel::Rgb },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        const auto reader = openReader(buffer, c.file);
        ASSERT_TRUE(reader);
        // An ASSERT, so that a file refused on opening shows its reason and the checks below are
        // not run on it.
        ASSERT_EQ(reader->error(), QString());
        EXPECT_EQ(reader->iccProfile(), c.icc);
        EXPECT_EQ(reader->colourModel(), c.model);
        EXPECT_FALSE(reader->readWhole().isNull()) << reader->error().toStdString();
    }
}

namespace {

// Changes the first match only. When nothing matches, the result is empty, which RefusalsSayWhy
// catches before decoding. The callers swap names of equal length, so box sizes and offsets in the
// file still hold.
QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    const qsizetype at = bytes.indexOf(from);
    return at < 0 ? QByteArray() : bytes.replace(at, from.size(), to);
}

// The width the last `ispe` box claims: the primary image's, a grid over the coded tile that
// libheif writes as a crop of it.
QByteArray claimedWidth(QByteArray heif, std::uint32_t width)
{
    // The name is followed by four bytes of version and flags, so the width starts 8 bytes after
    // it, most significant byte first: 20000 is written as 00 00 4E 20. The box must be there, as
    // a failed search is not checked.
    const qsizetype at = heif.lastIndexOf("ispe");
    for (int i = 0; i < 4; ++i)
        heif[at + 8 + i] = char(width >> (24 - 8 * i));
    return heif;
}

// The `pitm` box naming an item the file does not have.
QByteArray missingPrimary(QByteArray heif)
{
    // After the name and four bytes of version and flags comes the item's number, high byte first.
    // Setting that byte turns a 16-bit 1 into 0x7F01 = 32513, far above the numbers in use in so
    // small a file.
    const qsizetype at = heif.indexOf("pitm");
    heif[at + 8] = 0x7F;
    return heif;
}

// The same GIF with its screen's colour table taken out (giflib writes none without one).
QByteArray withoutColourTable(const QByteArray& gif)
{
    // Byte 10 follows the 6-byte signature and the two 2-byte sides. Its low three bits give the
    // table's size: 2 means 8 colours, and 3 << 3 is 24 bytes.
    const int packed = std::uint8_t(gif[10]);
    const int tableBytes = 3 << ((packed & 7) + 1);
    // Clears the top bit, which says that a table follows, keeps the two header bytes after it and
    // skips the table itself. Both changes are needed: with the flag left set, the first blocks
    // would be read as colours.
    return gif.left(10) + char(packed & 0x7F) + gif.mid(11, 2) + gif.mid(13 + tableBytes);
}

// Overwrites everything from that offset with a fixed pattern, the low byte of i * 73, so each run
// damages the file alike. The length stays the same, so the file is not shorter than its headers
// say.
QByteArray damagedFrom(QByteArray bytes, qsizetype from)
{
    for (qsizetype i = from; i < bytes.size(); ++i)
        bytes[i] = char(i * 73);
    return bytes;
}

} // namespace

// Each case is a good file with one thing wrong, so that the refusal can be traced to that one
// change.
TEST(GifWebpHeif, RefusalsSayWhy)
{
    const QSize size(23, 17);
    const QByteArray gif = gifFile(size, kPalette, { gifFrame(QRect(QPoint(), size), 6) });
    const QByteArray webp = webpFile(gradient(size, false));
    const QByteArray lossy = webpFile(gradient(size, false), 80.f);
    const QByteArray heic = heifFile(gradient(size, false), {}).value();
    const QByteArray avif = heifFile(gradient(size, false), heifEncoding(HeifCodec::Av1)).value();
    QByteArray wideGif = gif;
    // A GIF stores its screen width at bytes 6 and 7, low byte first: 20000 = 0x4E20 becomes 20
    // 4E.
    wideGif[6] = char(20000 & 0xFF), wideGif[7] = char(20000 >> 8);
    // The two width claims take different paths: 20000 exceeds the limit of 16384 a side and is
    // refused with that text, while 40000 is refused as larger than may be read.
    const struct {
        const char* name;
        QByteArray file;
        const char* reason;
    } cases[] = {
        { "GIF cut short", gif.left(gif.size() / 2), "the GIF file is cut short" },
        { "GIF cut inside its header", gif.left(10), "the GIF file is cut short" },
        { "GIF without a colour table", withoutColourTable(gif), "the GIF file has no colour table" },
        { "GIF without a frame", gifFile(size, kPalette, {}), "the GIF file holds no picture" },
        { "GIF screen too wide", wideGif, "at most 16384 pixels a side" },
        { "GIF picture data damaged", damagedFrom(gif, 60), "damaged" },
        { "WebP cut short", webp.left(webp.size() - 10), "the WebP file is cut short (" },
        { "WebP cut inside its header", webp.left(20), "the WebP file is cut short" },
        { "WebP picture data damaged", damagedFrom(lossy, 40), "the WebP file's picture data is damaged" },
        { "HEIC cut short", heic.left(heic.size() - 40), "the HEIF file is cut short" },
        { "HEIC without a primary image", replaced(heic, "pitm", "xitm"),
            "a HEIF file with no primary image" },
        { "HEIC whose primary image is not there", missingPrimary(heic), "the HEIF file is damaged (" },
        { "HEIF of uncompressed pixels", replaced(heic, "hvc1", "unci"),
            "the HEIF file's picture is of a kind that cannot be read (uncompressed)" },
        { "AVIF without a primary image", replaced(avif, "pitm", "xitm"),
            "an AVIF file with no primary image" },
        { "HEIC claiming too wide a picture", claimedWidth(heic, 20000), "at most 16384 pixels a side" },
        { "HEIC claiming more than libheif reads", claimedWidth(heic, 40000),
            "the HEIF file claims a picture larger than may be read (" },
        { "HEIC boxes damaged", damagedFrom(heic, 40), "the HEIF file is damaged" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards against a replacement that found nothing: an empty file would be refused too, but
        // for another reason.
        ASSERT_FALSE(c.file.isEmpty());
        const picture::LoadedPicture picture = picture::decodePicture(c.file, kWhite);
        EXPECT_FALSE(picture.ok());
        // Only a part of the message has to match. A reason ending in an open bracket also asks
        // for the detail that follows it.
        EXPECT_TRUE(picture.error.contains(QLatin1String(c.reason))) << picture.error.toStdString();
        // The message must stay on one line, whatever text a library contributes to it.
        EXPECT_FALSE(picture.error.contains(u'\n')) << picture.error.toStdString();
    }
}

// Both methods read these formats whole: the left half of one colour comes out of that colour,
// the transparent right half white; a damaged file fails alone and writes nothing.
TEST(GifWebpHeif, ConvertByBothMethods)
{
    const QRgb blue = qRgb(0, 90, 180);
    QImage half(40, 30, QImage::Format_ARGB32);
    half.fill(blue);
    for (int y = 0; y < 30; ++y) {
        // Clear pixels are black underneath, so a conversion that ignored alpha would give a black
        // right half and not a white one.
        for (int x = 20; x < 40; ++x)
            half.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    // Made with one colour, all its indices are 0; the loop below then sets the right half to the
    // transparent index 1. A GIF has no partial alpha, so this is how it matches the other files.
    GifFrame frame = gifFrame(QRect(0, 0, 40, 30), 1, 1);
    for (int i = 0; i < 40 * 30; ++i)
        frame.indices[std::size_t(i)] = i % 40 < 20 ? 0 : 1;
    const QByteArray webp = webpFile(half);
    const struct {
        const char* name;
        QByteArray file;
        bool damaged;
    } cases[] = {
        { "photo.gif", gifFile(QSize(40, 30), { blue, qRgb(1, 1, 1) }, { frame }), false },
        { "photo.webp", webp, false },
        { "photo.heic", heifFile(half, {}).value(), false },
        { "photo.avif", heifFile(half, heifEncoding(HeifCodec::Av1)).value(), false },
        { "damaged.webp", damagedFrom(webp, 30), true },
    };
    QTemporaryDir dir;
    // The method goes into the settings' commit field below. The source files are written again
    // for each method.
    for (const int method : { 0, 1 }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", method " << method);
            const QString source = dir.filePath(QString::fromUtf8(c.name));
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.file);
            // Closed before converting, so that the buffered bytes are on disk when convertFile
            // opens the path.
            file.close();
            Settings s = defaultSettings();
            s.commit = std::int16_t(method);
            // From 40 × 30 to 8 × 6 each output pixel stands for 5 × 5 source pixels. The edge
            // between the halves at x = 20 falls exactly between output columns 3 and 4.
            s.width = 8;
            s.height = 6;
            // New surfaces for each case, so the width checked further down cannot be left over
            // from the conversion before.
            picture::PictureSurface loadPic, view;
            const QString output = dir.filePath(QStringLiteral("out.bmp"));
            // All cases share one output path. Without the removal, an earlier result would make
            // the check that a damaged file writes nothing fail.
            QFile::remove(output);
            const ConversionResult r = convertFile(source, output, s, loadPic, view);
            if (c.damaged) {
                EXPECT_EQ(r.outcome, ConversionResult::Outcome::Failed);
                EXPECT_TRUE(r.error.contains(QStringLiteral("damaged"))) << r.error.toStdString();
                EXPECT_FALSE(QFile::exists(output));
                continue;
            }
            ASSERT_EQ(r.outcome, ConversionResult::Outcome::Converted) << r.error.toStdString();
            // The load surface keeps the source's own width, not the 8 pixels asked for.
            EXPECT_EQ(loadPic.scaleWidth(), 40);
            const QImage out = picture::loadPicture(output, kWhite).image;
            ASSERT_EQ(out.size(), QSize(8, 6));
            QImage expected(8, 6, QImage::Format_RGB32);
            expected.fill(kWhite);
            for (int y = 0; y < 6; ++y) {
                for (int x = 0; x < 4; ++x)
                    expected.setPixel(x, y, blue);
            }
            // Lossy coding blurs the edge between the halves; the rest keeps its colour.
            EXPECT_LE(largestColourDifference(out.copy(0, 0, 3, 6), expected.copy(0, 0, 3, 6)), 3);
            // Columns 0 to 2 and 5 to 7 are compared; columns 3 and 4, on either side of the edge,
            // are left out.
            EXPECT_LE(largestColourDifference(out.copy(5, 0, 3, 6), expected.copy(5, 0, 3, 6)), 3);
        }
    }
}

// Writes the fuzzer's seeds of these formats, each twice with the two first bytes the other seeds
// have (the plain method at 1 × 1; the averaging method stretched to 16 × 16). Run by hand:
//   core_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteFuzzSeeds'
TEST(GifWebpHeif, DISABLED_WriteFuzzSeeds)
{
    // Small sides keep the seeds short. Between them they cover an interlaced frame at an offset,
    // alpha, an animation, a turn, and EXIF and ICCP chunks, the latter holding filler bytes and
    // not a real profile.
    const QSize size(8, 6);
    const QImage opaque = gradient(size, false), clear = gradient(size, true);
    HeifEncoding turned;
    turned.orientation = 6;
    const struct {
        const char* name;
        QByteArray file;
    } seeds[] = {
        { "pal.gif", gifFile(size, kPalette, { gifFrame(QRect(QPoint(), size), 6) }) },
        { "offset.gif",
            gifFile(size, kPalette,
                { gifFrame(QRect(2, 1, 3, 4), 6, 3, true), gifFrame(QRect(QPoint(), size), 6) }) },
        { "lossy.webp", webpFile(opaque, 50.f) },
        { "lossless.webp", webpFile(clear, {}, exifOrientationBlock(6), QByteArray(140, 'i')) },
        { "anim.webp", animatedWebp({ clear, opaque }) },
        { "turned.heic", heifFile(clear, turned).value() },
        { "av1.avif", heifFile(opaque, heifEncoding(HeifCodec::Av1)).value() },
    };
    const QString folder = QStringLiteral(THUMBRIX_TEST_DATA "/../../fuzz/seeds/picture/");
    for (const auto& seed : seeds) {
        for (const auto& [prefix, first] : { std::pair { "0-", '\x00' }, std::pair { "1-", '\x75' } }) {
            QFile out(folder + QString::fromUtf8(prefix) + QString::fromUtf8(seed.name));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            // The first byte is the fuzz target's choice of method and size; the picture file
            // starts right after it.
            out.write(QByteArray(1, first) + seed.file);
        }
    }
}

// Runs the same indices at two sizes. The 90 pixels of the small one cannot fill the table, so a
// failure at 120 × 100 alone points to what happens once it is full.
TEST(GifReader, CodesThatStayAtTheFullTableWithoutAClearCode)
{
    // Enough pixels of enough colours to fill the table of 4096 codes, and as many again after.
    const QSize size(120, 100);
    std::vector<unsigned char> indices;
    std::vector<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back(qRgb(i, 255 - i, (i * 7) % 256));
    // A fixed seed gives the same 12,000 indices on each run and platform. The remainder is used
    // directly because the standard fixes the generator's output but not that of its
    // distributions.
    std::mt19937 rng(29);
    for (int i = 0; i < size.width() * size.height(); ++i)
        indices.push_back(static_cast<unsigned char>(rng() % 256));
    for (const QSize& small : { QSize(10, 9), size }) {
        SCOPED_TRACE(small.width());
        const std::vector<unsigned char> shown(indices.begin(), indices.begin() + small.width() * small.height());
        const picture::LoadedPicture p
            = picture::decodePicture(gifWithoutClearCodes(small, colours, shown), kWhite);
        ASSERT_TRUE(p.ok()) << p.error.toStdString();
        QImage expected(small, QImage::Format_RGB32);
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x)
                expected.setPixel(x, y, colours[shown[std::size_t(y * small.width() + x)]]);
        // Pixels are compared exactly, since a GIF's colours come straight from its table;
        // QImage's comparison also requires equal size and format.
        EXPECT_EQ(p.image, expected);
    }
}

namespace {

// A frame of one colour of its own table.
GifFrame block(QRect rect, QRgb colour, bool control = false, int delay = 0, int disposal = DISPOSAL_UNSPECIFIED)
{
    // All indices are 0, so only the given colour shows; black merely fills the table's second
    // entry. With its own table, a block needs no global one. Callers that give a delay or a
    // disposal also set control.
    GifFrame frame { rect, std::vector<unsigned char>(std::size_t(rect.width() * rect.height()), 0), -1, false,
        { colour, qRgb(0, 0, 0) } };
    frame.control = control;
    frame.delay = delay;
    frame.disposal = disposal;
    return frame;
}

// The screen over white, with rectangles of colour laid over it in order.
QImage painted(QSize screen, const std::vector<std::pair<QRect, QRgb>>& parts)
{
    // Rectangles must lie within the screen, as nothing is clipped here. Later ones cover earlier
    // ones, and QRect's right() and bottom() are inclusive, hence the <=.
    QImage image(screen, QImage::Format_RGB32);
    image.fill(kWhite);
    for (const auto& [rect, colour] : parts)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                image.setPixel(x, y, colour);
    return image;
}

} // namespace

// Blocks are laid over each other until one with a delay has been drawn, and each block's disposal
// takes effect before the next one. With delays 0, 10 and then another block, the first two show
// and the third does not.
TEST(GifReader, TheFirstPictureIsEveryBlockUpToTheFirstDelay)
{
    const QSize screen(8, 6);
    const QRgb red = qRgb(200, 0, 0), green = qRgb(0, 160, 0), blue = qRgb(0, 0, 220);
    const QRect left(0, 0, 4, 6), right(4, 0, 4, 6), corner(0, 0, 2, 2);
    // The disposal cases differ in what stays: clearing the full red block leaves white around the
    // blue corner, while taking back the green one leaves the red half beneath. The 5 × 5 block at
    // (6, 4) keeps 2 × 2 pixels on the 8 × 6 screen.
    const struct {
        const char* name;
        std::vector<GifFrame> frames;
        QImage shown;
    } cases[] = {
        { "blocks without control blocks, each its own colours", { block(left, red), block(right, green) },
            painted(screen, { { left, red }, { right, green } }) },
        { "blocks of no delay, then one shown for a while, then the next frame",
            { block(left, red, true), block(right, green, true, 10), block(left, blue) },
            painted(screen, { { left, red }, { right, green } }) },
        { "an animation's first frame", { block(left, red, true, 10), block(right, green) },
            painted(screen, { { left, red } }) },
        { "a block cleared to the background after it",
            { block(QRect(QPoint(), screen), red, true, 0, DISPOSE_BACKGROUND), block(corner, blue) },
            painted(screen, { { corner, blue } }) },
        { "a block taken back after it",
            { block(left, red), block(right, green, true, 0, DISPOSE_PREVIOUS), block(corner, blue, true, 10) },
            painted(screen, { { left, red }, { corner, blue } }) },
        { "a block beyond the screen, cut at its edge", { block(left, red), block(QRect(6, 4, 5, 5), green) },
            painted(screen, { { left, red }, { QRect(6, 4, 2, 2), green } }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No global colour table is given, so these files also show that a frame's own table is
        // enough.
        const picture::LoadedPicture p = picture::decodePicture(gifFile(screen, {}, c.frames), kWhite);
        ASSERT_TRUE(p.ok()) << p.error.toStdString();
        EXPECT_EQ(p.image, c.shown);
    }
}
