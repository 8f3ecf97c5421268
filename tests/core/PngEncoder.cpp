/*
 * Makes PNG files for tests with libpng, from random samples or from a given QImage, and decodes a
 * PNG with libpng's simplified reader as a reference to compare with. The random encoder draws
 * palette, transparency and pixels from the caller's generator, so the same seed and arguments
 * give the same picture; adding or reordering a draw changes all that follow. Chunks are written
 * in the order libpng is told of them around the image data.
 */
#include "PngEncoder.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <png.h>

#include <vector>

namespace fixtures {

namespace {

// The pointer is the QByteArray given to png_set_write_fn.
void append(png_structp png, png_bytep data, std::size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

// Does nothing, but must be there: without it libpng may use its own flush, which takes the
// pointer for a FILE.
void flush(png_structp) { }

int channels(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

} // namespace

QByteArray encodePng(int w, int h, const PngKind& kind, std::mt19937& rng, const PngExtras& extras)
{
    QByteArray out;
    // A test fixture: libpng's own error handling (a message and an abort) will do.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append, flush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), kind.bitDepth, kind.colourType,
        kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    // One entry for each value an index can take, so random pixels never point past the palette.
    const int entries = kind.colourType == PNG_COLOR_TYPE_PALETTE ? 1 << kind.bitDepth : 0;
    std::vector<png_color> palette(static_cast<std::size_t>(entries));
    for (png_color& c : palette)
        c = { png_byte(rng()), png_byte(rng()), png_byte(rng()) };
    if (entries)
        png_set_PLTE(png, info, palette.data(), entries);
    std::vector<png_byte> alphas(static_cast<std::size_t>(entries));
    // About a third of the entries are forced opaque, to mix them with translucent ones.
    for (png_byte& a : alphas)
        a = png_byte(rng() % 3 == 0 ? 255 : rng());
    // The largest sample at this depth, 15 for 4 bits; it keeps the key within range.
    const int most = (1 << kind.bitDepth) - 1;
    png_color_16 key {};
    key.gray = png_uint_16(int(rng()) & most);
    key.red = png_uint_16(int(rng()) & most);
    key.green = png_uint_16(int(rng()) & most);
    key.blue = png_uint_16(int(rng()) & most);
    // A palette takes a list of alphas, grey and RGB take one transparent colour.
    if (kind.transparency)
        png_set_tRNS(png, info, entries ? alphas.data() : nullptr, entries, entries ? nullptr : &key);
    if (!extras.iccProfile.isEmpty())
        png_set_iCCP(png, info, "test", PNG_COMPRESSION_TYPE_BASE,
            reinterpret_cast<png_const_bytep>(extras.iccProfile.constData()),
            png_uint_32(extras.iccProfile.size()));
    const auto setExif = [&] {
        png_set_eXIf_1(png, info, png_uint_32(extras.exif.size()),
            reinterpret_cast<png_bytep>(const_cast<char*>(extras.exif.constData())));
    };
    if (!extras.exif.isEmpty() && !extras.exifAfterData)
        setExif();
    png_write_info(png, info);

    // Rows are padded to whole bytes: 3 grey pixels of 4 bits are 12 bits, so 2 bytes.
    const std::size_t rowBytes
        = (std::size_t(w) * std::size_t(channels(kind.colourType)) * std::size_t(kind.bitDepth) + 7) / 8;
    std::vector<png_byte> pixels(rowBytes * std::size_t(h));
    for (png_byte& b : pixels)
        b = png_byte(rng());
    // Some pixels of exactly the transparent colour, which random samples would seldom hit.
    if (kind.transparency && !entries && kind.bitDepth == 8)
        for (std::size_t i = 0; i + 3 <= pixels.size(); i += 7 * 3) {
            // The step of 21 bytes stays on pixel starts: every seventh pixel in RGB, every
            // twenty-first in grey.
            pixels[i] = png_byte(kind.colourType == PNG_COLOR_TYPE_GRAY ? key.gray : key.red);
            if (kind.colourType == PNG_COLOR_TYPE_RGB) {
                pixels[i + 1] = png_byte(key.green);
                pixels[i + 2] = png_byte(key.blue);
            }
        }
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[std::size_t(y)] = pixels.data() + std::size_t(y) * rowBytes;
    png_write_image(png, rows.data());
    // Set after png_write_info, the chunk is left for png_write_end to write behind the image
    // data.
    if (!extras.exif.isEmpty() && extras.exifAfterData)
        setExif();
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

QImage referencePng(const QByteArray& file)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.constData(), std::size_t(file.size())))
        return {};
    // These bytes match Format_ARGB32 on a little-endian machine, alpha not premultiplied.
    image.format = PNG_FORMAT_BGRA;
    // Has 16-bit files without gamma information read as sRGB instead of linear.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    QImage picture(int(image.width), int(image.height), QImage::Format_ARGB32);
    const bool read
        = png_image_finish_read(&image, nullptr, picture.bits(), png_int_32(picture.bytesPerLine()), nullptr);
    png_image_free(&image);
    return read ? picture : QImage();
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save is reported to the running test, and the function still returns.
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

} // namespace fixtures
