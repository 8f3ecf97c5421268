/*
 * Checks that exifTransformation maps the orientation values 1 to 8 to the matching Qt
 * transformations and falls back to none for blocks it cannot use. Both tests draw on exifBlock,
 * which builds a small TIFF block, 38 bytes without its prefix, in either byte order. The second
 * test cuts or alters such a block, or spells out a bare header.
 */
#include "picture/ExifOrientation.h"

#include <gtest/gtest.h>

#include <QByteArray>

using thumbrix::picture::exifTransformation;
using T = QImageIOHandler::Transformation;

namespace {

// A TIFF-structured EXIF block whose first directory holds one other tag, then the orientation.
QByteArray exifBlock(bool little, int orientation, bool exifPrefix)
{
    QByteArray b;
    // Low byte first for II, high byte first for MM: put(0x0112, 2) gives 12 01 or 01 12.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * (little ? i : bytes - 1 - i))) & 0xFF));
    };
    if (exifPrefix)
        b.append("Exif\0\0", 6);
    b.append(little ? "II" : "MM");
    put(42, 2);
    put(8, 4);
    put(2, 2); // two entries
    put(0x010F, 2), put(2, 2), put(4, 4), put(0, 4); // a maker's name, of no interest
    // The value fills the front two bytes of a four-byte field, so 6 under MM is 00 06 00 00, not
    // 00 00 00 06.
    put(0x0112, 2), put(3, 2), put(1, 4), put(std::uint32_t(orientation), 2), put(0, 2);
    put(0, 4);
    return b;
}

} // namespace

TEST(ExifOrientation, EveryOrientationInBothByteOrders)
{
    const QImageIOHandler::Transformations expected[] = { T::TransformationNone,
        T::TransformationMirror, T::TransformationRotate180, T::TransformationFlip,
        T::TransformationFlipAndRotate90, T::TransformationRotate90, T::TransformationMirrorAndRotate90,
        T::TransformationRotate270 };
    for (const bool little : { true, false }) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << (little ? "II" : "MM") << " orientation " << orientation);
            EXPECT_EQ(exifTransformation(exifBlock(little, orientation, false)), expected[orientation - 1]);
            EXPECT_EQ(exifTransformation(exifBlock(little, orientation, true)), expected[orientation - 1]);
        }
    }
}

TEST(ExifOrientation, NothingFromDamagedOrMeaninglessBlocks)
{
    // Orientation 6 means a quarter turn, so a damaged copy that was still read would not pass for
    // none.
    const QByteArray good = exifBlock(true, 6, false);
    // The orientation entry takes bytes 22 to 33: a cut at 20 falls in the entry before it, one at
    // 28 inside it.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "empty", {} },
        { "cut inside the directory", good.left(20) },
        { "cut inside the orientation entry", good.left(good.size() - 10) },
        { "no byte order", QByteArray("XX") + good.mid(2) },
        { "orientation 0", exifBlock(true, 0, false) },
        { "orientation 9", exifBlock(true, 9, false) },
        { "directory beyond the end", QByteArray("II\x2a\0\xff\xff\0\0", 8) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exifTransformation(c.bytes), T::TransformationNone);
    }
}
