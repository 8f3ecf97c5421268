#include "PngWriter.h"

#include "PictureChannels.h"

#include <QCoreApplication>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace thumbrix::picture {

namespace {

// zlib's own default level, 6: on 640 × 480 photographs its files are about 4 % larger than at
// level 9 in a seventh of the time (some 60 ms against 500), while level 3, three times faster,
// gives files 12 % larger. The per-row adaptive filter choice makes files some 40 % smaller than
// no filter, as large as Paeth alone. Grey pictures are written as grey (35 to 40 % smaller than
// as RGB), and pictures of at most 256 colours, which the averaging method at rate 0 and icons of
// flat colours give, with a palette.
constexpr int kCompressionLevel = 6;

// libpng reports a fatal error by calling the error function, which must not return: it jumps
// back to the setjmp in writeAll. No object with a destructor lives in the frames between.
struct Sink {
    QByteArray* bytes = nullptr;
    std::jmp_buf jump;
    char message[200] {};
    bool outOfMemory = false;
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
    // The jump out must not leave from inside the handler: only the flag is set there.
    try {
        sink->bytes->append(reinterpret_cast<const char*>(data), qsizetype(length));
    } catch (const std::bad_alloc&) {
        sink->outOfMemory = true;
    }
    if (sink->outOfMemory)
        png_error(png, "out of memory");
}

void flush(png_structp) { }

// The picture's colours, those with some transparency first, when it has at most 256 and its
// palette and indexes take fewer bytes than its samples would (a small picture has few pixels
// of each colour). Empty otherwise.
int indexDepth(std::size_t colours)
{
    return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

struct Palette {
    std::vector<QRgb> colours;
    std::unordered_map<QRgb, png_byte> index;
    int translucent = 0; // how many of the first colours have an alpha below 255
};

Palette paletteOf(const QImage& picture, const PixelKind& kind)
{
    Palette palette;
    std::vector<QRgb> seen;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (palette.index.try_emplace(line[x], png_byte(0)).second) {
                seen.push_back(line[x]);
                if (seen.size() > 256)
                    return {};
            }
        }
    }
    const std::size_t pixels = std::size_t(picture.width()) * std::size_t(picture.height());
    const std::size_t samples = (kind.grey ? 1 : 3) + (kind.alpha ? 1 : 0);
    const std::size_t translucent
        = std::size_t(std::count_if(seen.begin(), seen.end(), [](QRgb c) { return qAlpha(c) < 255; }));
    if (3 * seen.size() + translucent + (pixels * std::size_t(indexDepth(seen.size())) + 7) / 8
        >= pixels * samples)
        return {};
    std::stable_partition(seen.begin(), seen.end(), [](QRgb c) { return qAlpha(c) < 255; });
    for (std::size_t i = 0; i < seen.size(); ++i) {
        palette.index[seen[i]] = png_byte(i);
        palette.translucent += qAlpha(seen[i]) < 255;
    }
    palette.colours = std::move(seen);
    return palette;
}

// Only trivially destructible locals: a longjmp may leave this frame at any libpng call.
bool writeAll(png_structp png, png_infop info, Sink& sink, const QImage& picture, const PixelKind& kind,
    const Palette& palette, bool srgbTag, unsigned char* row, png_color* entries, png_byte* alphas)
{
    if (setjmp(sink.jump))
        return false;
    const bool indexed = !palette.colours.empty();
    const int colourType = indexed ? PNG_COLOR_TYPE_PALETTE
        : kind.grey                ? (kind.alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                                   : (kind.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    png_set_write_fn(png, &sink, append, flush);
    png_set_IHDR(png, info, png_uint_32(picture.width()), png_uint_32(picture.height()),
        indexed ? indexDepth(palette.colours.size()) : 8, colourType, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        for (std::size_t i = 0; i < palette.colours.size(); ++i) {
            const QRgb c = palette.colours[i];
            entries[i] = { png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c)) };
            alphas[i] = png_byte(qAlpha(c));
        }
        png_set_PLTE(png, info, entries, int(palette.colours.size()));
        if (palette.translucent > 0)
            png_set_tRNS(png, info, alphas, palette.translucent, nullptr);
    }
    if (srgbTag)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_compression_level(png, kCompressionLevel);
    // Palette rows are left unfiltered, as libpng would leave them: their bytes are no samples.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, indexed ? PNG_FILTER_NONE : PNG_ALL_FILTERS);
    png_write_info(png, info);
    if (indexed)
        png_set_packing(png);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        if (indexed) {
            for (int x = 0; x < picture.width(); ++x)
                row[x] = palette.index.find(line[x])->second;
        } else {
            packRow(line, picture.width(), kind, row);
        }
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
    const Palette palette = options.allChannels ? Palette {} : paletteOf(picture, kind);
    std::vector<unsigned char> row(std::size_t(picture.width()) * 4);
    std::vector<png_color> entries(256);
    std::vector<png_byte> alphas(256);
    QByteArray bytes;
    Sink sink;
    sink.bytes = &bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, fail, warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::bad_alloc();
    }
    const bool written = writeAll(
        png, info, sink, picture, kind, palette, options.srgbTag, row.data(), entries.data(), alphas.data());
    png_destroy_write_struct(&png, &info);
    if (sink.outOfMemory)
        throw std::bad_alloc();
    if (!written)
        return { {},
            QCoreApplication::translate("picture", "the %1 encoder failed (%2)")
                .arg(QStringLiteral("PNG"), QString::fromLocal8Bit(sink.message)) };
    return { std::move(bytes), {} };
}

} // namespace thumbrix::picture
