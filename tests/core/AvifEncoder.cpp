/*
 * Makes AVIF fixtures from pictures with libavif and decodes them again. encodeAvif turns the
 * picture, or each cell of a grid, into YUV with avifOf, adds the properties that setTransforms
 * sets, and encodes the result to bytes. decodeAvif goes the other way and returns the stored
 * pixels without applying rotation, mirroring or crop. Failures of libavif are reported to the
 * running test through gtest, so these functions are to be called from within one.
 */
#include "AvifEncoder.h"

#include <avif/avif.h>

#include <gtest/gtest.h>

#include <vector>

namespace fixtures {

namespace {

// The caller owns the image returned and must free it with avifImageDestroy.
avifImage* avifOf(const QImage& picture, const AvifKind& kind)
{
    // Full keeps colour for each pixel, Half halves it across, Quarter halves it both ways, and
    // any other value gives grey without colour planes.
    const avifPixelFormat format = kind.chroma == AvifKind::Chroma::Full ? AVIF_PIXEL_FORMAT_YUV444
        : kind.chroma == AvifKind::Chroma::Half                           ? AVIF_PIXEL_FORMAT_YUV422
        : kind.chroma == AvifKind::Chroma::Quarter                        ? AVIF_PIXEL_FORMAT_YUV420
                                                                          : AVIF_PIXEL_FORMAT_YUV400;
    avifImage* image = avifImageCreate(uint32_t(picture.width()), uint32_t(picture.height()), uint32_t(kind.depth), format);
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    // An ARGB32 pixel is a 32-bit number, which a little-endian machine stores as blue, green,
    // red, alpha.
    rgb.format = AVIF_RGB_FORMAT_BGRA;
    rgb.depth = 8;
    rgb.pixels = const_cast<uint8_t*>(argb.constBits());
    rgb.rowBytes = uint32_t(argb.bytesPerLine());
    // Asked of the original picture, since the ARGB32 copy has an alpha channel in any case.
    rgb.ignoreAlpha = picture.hasAlphaChannel() ? AVIF_FALSE : AVIF_TRUE;
    if (picture.hasAlphaChannel())
        avifImageAllocatePlanes(image, AVIF_PLANES_ALL);
    EXPECT_EQ(avifImageRGBToYUV(image, &rgb), AVIF_RESULT_OK);
    return image;
}

// Only properties are set and the pixels stay as they are; applying them is up to the reader. A
// negative rotation or mirror means none, while 0 still writes the property. The angle counts
// quarter turns anticlockwise, so 1 is 90 degrees.
void setTransforms(avifImage* image, const AvifKind& kind)
{
    if (kind.rotation >= 0) {
        image->transformFlags |= AVIF_TRANSFORM_IROT;
        image->irot.angle = uint8_t(kind.rotation);
    }
    if (kind.mirror >= 0) {
        image->transformFlags |= AVIF_TRANSFORM_IMIR;
        image->imir.mode = uint8_t(kind.mirror);
    }
    if (!kind.crop.isEmpty()) {
        const avifCropRect rect { uint32_t(kind.crop.x()), uint32_t(kind.crop.y()), uint32_t(kind.crop.width()),
            uint32_t(kind.crop.height()) };
        avifDiagnostics diag;
        // The file stores a crop as fractions around the centre, so the rectangle is converted for
        // this image's size. In a grid that is the size of a cell, not of the whole picture.
        EXPECT_TRUE(avifCleanApertureBoxConvertCropRect(&image->clap, &rect, image->width, image->height, image->yuvFormat, &diag))
            << diag.error;
        image->transformFlags |= AVIF_TRANSFORM_CLAP;
    }
}

} // namespace

QByteArray encodeAvif(const QImage& picture, const AvifKind& kind)
{
    avifEncoder* encoder = avifEncoderCreate();
    encoder->codecChoice = AVIF_CODEC_CHOICE_AOM;
    encoder->speed = AVIF_SPEED_FASTEST;
    // Equal limits fix the quantizer at 10 on a scale from 0, lossless, to 63. The fixtures are
    // therefore lossy, and decoded colours come only close to the originals.
    encoder->minQuantizer = encoder->maxQuantizer = 10;
    avifRWData output = AVIF_DATA_EMPTY;
    std::vector<avifImage*> cells;
    if (kind.grid.isEmpty()) {
        cells.push_back(avifOf(picture, kind));
        setTransforms(cells.back(), kind);
        EXPECT_EQ(avifEncoderWrite(encoder, cells.back(), &output), AVIF_RESULT_OK) << encoder->diag.error;
    } else {
        // The division drops any remainder: 100 pixels in 3 columns make cells of 33, and the last
        // pixel is left out. Sides should be multiples of the grid.
        const int w = picture.width() / kind.grid.width(), h = picture.height() / kind.grid.height();
        // Cells are collected row by row, from left to right, the order in which libavif lays them
        // out.
        for (int row = 0; row < kind.grid.height(); ++row)
            for (int column = 0; column < kind.grid.width(); ++column) {
                cells.push_back(avifOf(picture.copy(column * w, row * h, w, h), kind));
                setTransforms(cells.back(), kind);
            }
        EXPECT_EQ(avifEncoderAddImageGrid(encoder, uint32_t(kind.grid.width()), uint32_t(kind.grid.height()),
                      cells.data(), AVIF_ADD_IMAGE_FLAG_SINGLE),
            AVIF_RESULT_OK)
            << encoder->diag.error;
        // avifEncoderWrite adds and finishes in one call; a grid is added separately and needs
        // this step to produce the bytes.
        EXPECT_EQ(avifEncoderFinish(encoder, &output), AVIF_RESULT_OK) << encoder->diag.error;
    }
    // The byte array takes a copy, so the encoder's output can be freed right after.
    const QByteArray bytes(reinterpret_cast<const char*>(output.data), qsizetype(output.size));
    avifRWDataFree(&output);
    for (avifImage* cell : cells)
        avifImageDestroy(cell);
    avifEncoderDestroy(encoder);
    return bytes;
}

// Returns a null picture, with a test failure recorded, when libavif cannot read the bytes.
QImage decodeAvif(const QByteArray& file)
{
    avifDecoder* decoder = avifDecoderCreate();
    avifImage* image = avifImageCreateEmpty();
    QImage picture;
    if (avifDecoderReadMemory(decoder, image, reinterpret_cast<const uint8_t*>(file.constData()), std::size_t(file.size()))
        == AVIF_RESULT_OK) {
        const bool alpha = image->alphaPlane != nullptr;
        picture = QImage(int(image->width), int(image->height), QImage::Format_ARGB32);
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image);
        rgb.format = AVIF_RGB_FORMAT_BGRA;
        rgb.depth = 8;
        // The conversion writes straight into the picture, so the row length must be Qt's own.
        rgb.pixels = picture.bits();
        rgb.rowBytes = uint32_t(picture.bytesPerLine());
        EXPECT_EQ(avifImageYUVToRGB(image, &rgb), AVIF_RESULT_OK);
        // RGB32 makes hasAlphaChannel false for a file that stored no alpha.
        if (!alpha)
            picture = picture.convertToFormat(QImage::Format_RGB32);
    } else {
        ADD_FAILURE() << "libavif cannot decode the fixture: " << decoder->diag.error;
    }
    // Reached on success and on failure alike, so both objects are freed either way.
    avifImageDestroy(image);
    avifDecoderDestroy(decoder);
    return picture;
}

} // namespace fixtures
