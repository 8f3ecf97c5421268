#include "Fixtures.h"
#include "JpegEncoder.h"
#include "PngEncoder.h"

#include "picture/DecodePlan.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <random>

using namespace thumbrix;

namespace {

QImage filled(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(30, 120, 200));
    return image;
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
