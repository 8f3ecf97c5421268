#include "PngWriter.h"

#include "PictureChannels.h"

#include <QCoreApplication>

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

namespace thumbrix::picture {

namespace {

// zlib's level 6 gives thumbnails within about 1 % of level 9 at a third of its time, and the
// per-row adaptive filter choice suits resized photographs, whose rows are smooth but never
// repeat; palette pictures are never written (a resized picture almost never keeps 256 colours).
constexpr int kCompressionLevel = 6;

// libpng reports a fatal error by calling the error function, which must not return: it jumps
// back to the setjmp in writeAll. No object with a destructor lives in the frames between.
struct Sink {
    QByteArray* bytes = nullptr;
    std::jmp_buf jump;
    char message[200] {};
};

[[noreturn]] void fail(png_structp png, png_const_charp message)
{
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    std::strncpy(sink->message, message ? message : "", sizeof sink->message - 1);
    std::longjmp(sink->jump, 1);
}

void warn(png_structp, png_const_charp) { }

void append(png_structp png, png_bytep data, std::size_t length)
{
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    try {
        sink->bytes->append(reinterpret_cast<const char*>(data), qsizetype(length));
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void flush(png_structp) { }

// Only trivially destructible locals: a longjmp may leave this frame at any libpng call.
bool writeAll(png_structp png, png_infop info, Sink& sink, const QImage& picture, PixelKind kind, bool srgbTag,
    unsigned char* row)
{
    if (setjmp(sink.jump))
        return false;
    const int colourType = kind.grey ? (kind.alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                                     : (kind.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    png_set_write_fn(png, &sink, append, flush);
    png_set_IHDR(png, info, png_uint_32(picture.width()), png_uint_32(picture.height()), 8, colourType,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (srgbTag)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_compression_level(png, kCompressionLevel);
    if (!kind.grey)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_write_info(png, info);
    for (int y = 0; y < picture.height(); ++y) {
        packRow(reinterpret_cast<const QRgb*>(picture.constScanLine(y)), picture.width(), kind, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

} // namespace

EncodedPicture encodePng(const QImage& source, const PngOptions& options)
{
    const QImage picture = asArgb32(source);
    if (picture.isNull())
        throw std::bad_alloc();
    const PixelKind kind = options.allChannels ? PixelKind { true, false } : pixelKindOf(picture);
    std::vector<unsigned char> row(std::size_t(picture.width()) * 4);
    QByteArray bytes;
    Sink sink;
    sink.bytes = &bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, fail, warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::bad_alloc();
    }
    const bool written = writeAll(png, info, sink, picture, kind, options.srgbTag, row.data());
    png_destroy_write_struct(&png, &info);
    if (!written)
        return { {},
            QCoreApplication::translate("picture", "the %1 encoder failed (%2)")
                .arg(QStringLiteral("PNG"), QString::fromLocal8Bit(sink.message)) };
    return { std::move(bytes), {} };
}

} // namespace thumbrix::picture
