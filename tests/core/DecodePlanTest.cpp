#include "Fixtures.h"
#include "FormatEncoders.h"
#include "JpegEncoder.h"
#include "PngEncoder.h"
#include "TiffEncoder.h"

#include "picture/DecodePlan.h"
#include "picture/PictureDecoder.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <random>

using namespace thumbrix;

namespace {

QImage filled(int w, int h, QRgb colour = qRgb(30, 120, 200))
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 12 && std::abs(qGreen(a) - qGreen(b)) <= 12
        && std::abs(qBlue(a) - qBlue(b)) <= 12;
}

QByteArray ppmOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PPM");
    return bytes;
}

picture::DecodePlan planned(const QByteArray& bytes, const picture::DecodeWish& wish)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return picture::planDecode(std::move(buffer), wish);
}

picture::ReducedSize atLeast(QSize size)
{
    return [size](QSize) { return size; };
}

} // namespace

// The way is decided once, from the header: rows for the averaging method where the reader hands
// them out, the decoder's own scale for a JPEG, blocks averaged by rows for another format, and
// the whole picture where neither is possible or worth it.
TEST(DecodePlan, TheWayFollowsTheFormatAndTheSizeWanted)
{
    std::mt19937 rng(5);
    const QByteArray jpeg = fixtures::encodeJpeg(filled(800, 600), {});
    const QByteArray turnedJpeg = fixtures::withOrientation(jpeg, 6);
    const QByteArray png = fixtures::encodePng(800, 600, {}, rng);
    const QByteArray interlaced = fixtures::encodePng(800, 600, { 2, 8, true }, rng);
    const struct {
        const char* name;
        QByteArray file;
        picture::DecodeWish wish;
        picture::DecodeWay way;
        int reduction;
        bool decoderScales;
        QSize upright;
    } cases[] = {
        { "JPEG by rows", jpeg, { true }, picture::DecodeWay::Rows, 1, false, { 800, 600 } },
        { "JPEG whole", jpeg, {}, picture::DecodeWay::Whole, 1, false, { 800, 600 } },
        // 800 / 100 = 8 each way: the largest scale of the decoder.
        { "JPEG at 1/8", jpeg, { false, atLeast({ 100, 75 }) }, picture::DecodeWay::Reduced, 8, true,
            { 800, 600 } },
        // Only 5 times the size wanted: 1/4, not 1/8.
        { "JPEG at 1/4", jpeg, { false, atLeast({ 160, 120 }) }, picture::DecodeWay::Reduced, 4, true,
            { 800, 600 } },
        // Reduced only while it stays at least as large as wanted on both sides.
        { "JPEG not reduced", jpeg, { false, atLeast({ 401, 10 }) }, picture::DecodeWay::Whole, 1, false,
            { 800, 600 } },
        // The size wanted is upright; the reduction is of the stored picture.
        { "turned JPEG", turnedJpeg, { false, atLeast({ 150, 200 }) }, picture::DecodeWay::Reduced, 4, true,
            { 600, 800 } },
        { "PNG by blocks", png, { false, atLeast({ 160, 120 }) }, picture::DecodeWay::Reduced, 5, false,
            { 800, 600 } },
        { "interlaced PNG", interlaced, { false, atLeast({ 160, 120 }) }, picture::DecodeWay::Whole, 1, false,
            { 800, 600 } },
        { "interlaced PNG by rows", interlaced, { true }, picture::DecodeWay::Whole, 1, false, { 800, 600 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const picture::DecodePlan plan = planned(c.file, c.wish);
        ASSERT_TRUE(plan.ok()) << plan.error.toStdString();
        EXPECT_EQ(plan.way, c.way);
        EXPECT_EQ(plan.reduction, c.reduction);
        EXPECT_EQ(plan.decoderScales, c.decoderScales);
        EXPECT_EQ(plan.upright, c.upright);
        EXPECT_EQ(plan.rows != nullptr,
            c.way == picture::DecodeWay::Rows || (c.way == picture::DecodeWay::Reduced && !c.decoderScales));
    }
}

TEST(DecodePlan, AFileNoReaderClaimsIsRefusedWithTheFormatsRead)
{
    // Another kind that Qt's image plugins read: no reader here claims it, whatever its name.
    const picture::DecodePlan plan = planned(ppmOf(filled(8, 8)), { true });
    EXPECT_TRUE(plan.error.contains("the formats read are")) << plan.error.toStdString();
    EXPECT_FALSE(plan.tooLarge);
    EXPECT_TRUE(planned(fixtures::encodeJpeg(filled(8, 8), {}).chopped(2), {}).error.contains("cut short"));
}

// Where the file offers a smaller copy of the picture (a thumbnail beside it, a reduced page, a
// decoder that scales), the smallest one that still holds the size wanted each way is read, as it
// is, with the picture's full size kept beside it; one too small, or one whose proportions are not
// the picture's, is passed over for the full picture; the rows are never taken from a copy.
TEST(DecodePlan, AReducedCopyIsReadWhenItHoldsTheSizeWanted)
{
    const QRgb full = qRgb(200, 40, 40), small = qRgb(40, 40, 200), larger = qRgb(40, 200, 40);
    fixtures::HeifEncoding withThumbnails;
    withThumbnails.thumbnails = { filled(320, 240, larger), filled(160, 120, small) };
    const QByteArray heif = fixtures::heifFile(filled(640, 480, full), withThumbnails).value();
    fixtures::HeifEncoding turned = withThumbnails;
    turned.orientation = 6;
    const QByteArray turnedHeif = fixtures::heifFile(filled(640, 480, full), turned).value();
    fixtures::HeifEncoding unturned;
    unturned.thumbnails = { filled(120, 160, small) };
    const QByteArray strangeHeif = fixtures::heifFile(filled(640, 480, full), unturned).value();
    const QByteArray webp = fixtures::webpFile(filled(640, 480, full));
    const QByteArray turnedWebp
        = fixtures::webpFile(filled(640, 480, full), {}, fixtures::exifOrientationBlock(6));
    const QByteArray animatedWebp
        = fixtures::animatedWebp({ filled(640, 480, full), filled(640, 480, small) });
    const std::vector<QImage> pages
        = { filled(640, 480, full), filled(300, 225, larger), filled(160, 120, small) };
    const QByteArray pyramid = fixtures::reducedCopiesTiff(pages, false);
    const QByteArray subIfds = fixtures::reducedCopiesTiff(pages, true);
    const QByteArray turnedTiff = fixtures::reducedCopiesTiff(pages, true, 6);
    const QByteArray strangeTiff
        = fixtures::reducedCopiesTiff({ filled(640, 480, full), filled(240, 240, small) }, false);

    const struct {
        const char* name;
        QByteArray file;
        picture::DecodeWish wish;
        QSize copy; // as stored; empty when the full picture is read
        picture::DecodeWay way;
        QSize read; // the picture read, upright
        QRgb colour;
    } cases[] = {
        { "HEIF: the smaller thumbnail", heif, { false, atLeast({ 100, 75 }) }, { 160, 120 },
            picture::DecodeWay::Reduced, { 160, 120 }, small },
        { "HEIF: the larger thumbnail", heif, { false, atLeast({ 200, 150 }) }, { 320, 240 },
            picture::DecodeWay::Reduced, { 320, 240 }, larger },
        { "HEIF: a thumbnail just large enough", heif, { false, atLeast({ 320, 240 }) }, { 320, 240 },
            picture::DecodeWay::Reduced, { 320, 240 }, larger },
        { "HEIF: no thumbnail large enough", heif, { false, atLeast({ 321, 10 }) }, {},
            picture::DecodeWay::Whole, { 640, 480 }, full },
        { "HEIF: for rows", heif, { true }, {}, picture::DecodeWay::Whole, { 640, 480 }, full },
        // The file's transforms turn the thumbnail as they turn the picture.
        { "HEIF turned", turnedHeif, { false, atLeast({ 100, 130 }) }, { 120, 160 },
            picture::DecodeWay::Reduced, { 120, 160 }, small },
        { "HEIF: a thumbnail of other proportions", strangeHeif, { false, atLeast({ 50, 50 }) }, {},
            picture::DecodeWay::Whole, { 640, 480 }, full },
        // libwebp's decoder scales to the size of the picture's proportions that holds the need.
        { "WebP scaled", webp, { false, atLeast({ 100, 75 }) }, { 100, 75 }, picture::DecodeWay::Reduced,
            { 100, 75 }, full },
        { "WebP scaled, its proportions kept", webp, { false, atLeast({ 10, 150 }) }, { 200, 150 },
            picture::DecodeWay::Reduced, { 200, 150 }, full },
        { "WebP turned", turnedWebp, { false, atLeast({ 75, 100 }) }, { 100, 75 },
            picture::DecodeWay::Reduced, { 75, 100 }, full },
        // Not even halved: read whole.
        { "WebP not scaled", webp, { false, atLeast({ 321, 10 }) }, {}, picture::DecodeWay::Whole,
            { 640, 480 }, full },
        { "WebP for rows", webp, { true }, {}, picture::DecodeWay::Whole, { 640, 480 }, full },
        { "animated WebP", animatedWebp, { false, atLeast({ 100, 75 }) }, {}, picture::DecodeWay::Whole,
            { 640, 480 }, full },
        // A TIFF's reduced-resolution pages, after the first or as its SubIFDs.
        { "TIFF: the smaller page", pyramid, { false, atLeast({ 100, 75 }) }, { 160, 120 },
            picture::DecodeWay::Reduced, { 160, 120 }, small },
        { "TIFF: the larger page", pyramid, { false, atLeast({ 161, 75 }) }, { 300, 225 },
            picture::DecodeWay::Reduced, { 300, 225 }, larger },
        { "TIFF: the smaller SubIFD", subIfds, { false, atLeast({ 100, 75 }) }, { 160, 120 },
            picture::DecodeWay::Reduced, { 160, 120 }, small },
        { "TIFF: the larger SubIFD", subIfds, { false, atLeast({ 200, 150 }) }, { 300, 225 },
            picture::DecodeWay::Reduced, { 300, 225 }, larger },
        { "TIFF turned", turnedTiff, { false, atLeast({ 100, 150 }) }, { 160, 120 },
            picture::DecodeWay::Reduced, { 120, 160 }, small },
        // Then the full page, by its rows with blocks averaged where that reduces it.
        { "TIFF: no page large enough", pyramid, { false, atLeast({ 310, 230 }) }, {},
            picture::DecodeWay::Reduced, { 320, 240 }, full },
        { "TIFF: no page large enough, nor a halving", pyramid, { false, atLeast({ 321, 10 }) }, {},
            picture::DecodeWay::Whole, { 640, 480 }, full },
        { "TIFF: a page of other proportions", strangeTiff, { false, atLeast({ 100, 100 }) }, {},
            picture::DecodeWay::Reduced, { 160, 120 }, full },
        { "TIFF for rows", subIfds, { true }, {}, picture::DecodeWay::Rows, { 640, 480 }, full },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        picture::DecodePlan plan = planned(c.file, c.wish);
        ASSERT_TRUE(plan.ok()) << plan.error.toStdString();
        EXPECT_EQ(plan.way, c.way);
        EXPECT_EQ(plan.copy, c.copy);
        if (c.copy.isValid()) {
            EXPECT_EQ(plan.heldSize(), c.copy);
        }
        const QSize upright = plan.upright;
        if (plan.way == picture::DecodeWay::Rows)
            continue;
        const picture::LoadedPicture loaded = picture::decodePlanned(plan, qRgb(255, 255, 255));
        ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
        EXPECT_EQ(loaded.image.size(), c.read);
        EXPECT_EQ(loaded.fullSize, upright);
        EXPECT_TRUE(near(loaded.image.pixel(c.read.width() / 2, c.read.height() / 2), c.colour))
            << std::hex << loaded.image.pixel(c.read.width() / 2, c.read.height() / 2);
    }
}
