/*
 * Encodes test pictures as GIF, WebP and HEIF or AVIF by calling giflib, libwebp and libheif
 * directly, and decodes WebP and HEIF with the same libraries for reference. GIF and HEIF bytes
 * arrive through callbacks that append to a QByteArray, while WebP bytes are copied out of buffers
 * the library allocated, which are then freed. Steps wrapped in check throw when they fail;
 * heifFile instead returns an empty optional when it cannot encode. QImage's 32-bit ARGB is the
 * common form that WebP and HEIF pictures pass through in both directions.
 */
#include "FormatEncoders.h"

#include <gif_lib.h>
#include <libheif/heif.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace fixtures {

namespace {

// giflib's output callback: UserData is the array handed to EGifOpen. The full length must be
// returned, as giflib takes any other count for a failed write.
int appendToArray(GifFileType* gif, const GifByteType* bytes, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

// Lets unique_ptr release a table with giflib's own function, which also frees the colours it
// points to.
struct MapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// Gives a null pointer for no colours, which giflib takes as "no table here".
std::unique_ptr<ColorMapObject, MapFree> colourMap(const std::vector<QRgb>& colours)
{
    if (colours.empty())
        return nullptr;
    // giflib makes tables only of a power of two entries, so the size is rounded up from at least
    // 2: five colours give 8 entries, the last three black.
    int size = 2;
    while (size < int(colours.size()))
        size *= 2;
    std::vector<GifColorType> entries(std::size_t(size), GifColorType { 0, 0, 0 });
    for (std::size_t i = 0; i < colours.size(); ++i)
        entries[i] = { GifByteType(qRed(colours[i])), GifByteType(qGreen(colours[i])),
            GifByteType(qBlue(colours[i])) };
    return std::unique_ptr<ColorMapObject, MapFree>(GifMakeMapObject(size, entries.data()));
}

// Throws with the name of the failed step, so that no later step works on its result.
void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

} // namespace

QByteArray gifFile(QSize screen, const std::vector<QRgb>& colours, const std::vector<GifFrame>& frames)
{
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendToArray, &error);
    check(gif, "EGifOpen");
    // Graphics control blocks belong to GIF89a. The version goes out with the screen description,
    // so it has to be set before that.
    EGifSetGifVersion(gif, true);
    const auto global = colourMap(colours);
    check(EGifPutScreenDesc(gif, screen.width(), screen.height(), 8, 0, global.get()) == GIF_OK, "screen");
    for (const GifFrame& frame : frames) {
        if (frame.transparent >= 0) {
            // A negative index means no transparent colour and no control block. The block applies
            // to the image that follows it, so it is written before the image's description; its
            // delay of 10 is in hundredths of a second.
            GraphicsControlBlock control { DISPOSAL_UNSPECIFIED, false, 10, frame.transparent };
            GifByteType block[4];
            EGifGCBToExtension(&control, block);
            check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_OK, "control");
        }
        // Null when the frame has no colours of its own; its indices then refer to the global
        // table.
        const auto local = colourMap(frame.localColours);
        // giflib 5.2 drops, without freeing it, the copy it keeps of the frame before's own table.
        if (!local && gif->Image.ColorMap) {
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        const QRect r = frame.rect;
        check(EGifPutImageDesc(gif, r.x(), r.y(), r.width(), r.height(), frame.interlaced, local.get())
                == GIF_OK,
            "frame");
        std::vector<int> order;
        if (frame.interlaced) {
            // giflib writes lines in the order they are handed over, so interlacing is done here,
            // in four passes. A frame 10 high goes out as rows 0, 8, then 4, then 2, 6, then 1, 3,
            // 5, 7, 9.
            for (const auto& [start, step] : { std::pair { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } })
                for (int y = start; y < r.height(); y += step)
                    order.push_back(y);
        } else {
            for (int y = 0; y < r.height(); ++y)
                order.push_back(y);
        }
        for (int y : order) {
            // EGifPutLine wants a line it may write to, hence the copy. The frame must hold at
            // least width × height indices.
            std::vector<GifPixelType> line(frame.indices.begin() + std::ptrdiff_t(y) * r.width(),
                frame.indices.begin() + std::ptrdiff_t(y + 1) * r.width());
            check(EGifPutLine(gif, line.data(), r.width()) == GIF_OK, "line");
        }
    }
    // Closing writes the trailer and frees gif, so the array is complete only after it.
    check(EGifCloseFile(gif, &error) == GIF_OK, "close");
    return out;
}

QByteArray webpFile(
    const QImage& picture, std::optional<float> lossyQuality, const QByteArray& exif, const QByteArray& icc)
{
    // On a little-endian machine this format lies in memory as blue, green, red, alpha, the order
    // the BGRA functions read.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    std::uint8_t* encoded = nullptr;
    // Without a quality the picture is encoded losslessly. Both functions return 0 on failure and
    // otherwise leave a buffer that WebPFree must release.
    const std::size_t size = lossyQuality ? WebPEncodeBGRA(argb.constBits(), argb.width(), argb.height(),
                                 int(argb.bytesPerLine()), *lossyQuality, &encoded)
                                          : WebPEncodeLosslessBGRA(argb.constBits(), argb.width(),
                                              argb.height(), int(argb.bytesPerLine()), &encoded);
    check(size > 0, "WebPEncode");
    QByteArray bytes(reinterpret_cast<const char*>(encoded), qsizetype(size));
    WebPFree(encoded);
    // With no metadata the plain file is enough; otherwise it is wrapped in a container that can
    // hold the extra chunks.
    if (exif.isEmpty() && icc.isEmpty())
        return bytes;
    WebPMux* mux = WebPMuxNew();
    const WebPData image { reinterpret_cast<const std::uint8_t*>(bytes.constData()),
        std::size_t(bytes.size()) };
    // The final 1 has the mux copy the data, so it does not depend on bytes, which is assigned
    // anew below.
    check(WebPMuxSetImage(mux, &image, 1) == WEBP_MUX_OK, "mux image");
    for (const auto& [fourcc, chunk] : { std::pair { "EXIF", exif }, { "ICCP", icc } }) {
        const WebPData data { reinterpret_cast<const std::uint8_t*>(chunk.constData()),
            std::size_t(chunk.size()) };
        if (!chunk.isEmpty())
            check(WebPMuxSetChunk(mux, fourcc, &data, 1) == WEBP_MUX_OK, "mux chunk");
    }
    WebPData assembled;
    WebPDataInit(&assembled);
    check(WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK, "mux assemble");
    // Copied before WebPDataClear frees the assembled buffer.
    bytes = QByteArray(reinterpret_cast<const char*>(assembled.bytes), qsizetype(assembled.size));
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return bytes;
}

// Needs at least one frame. The first one's size becomes the canvas, and the encoder refuses a
// frame of another size.
QByteArray animatedWebp(const std::vector<QImage>& frames)
{
    const QSize size = frames.front().size();
    WebPAnimEncoderOptions options;
    check(WebPAnimEncoderOptionsInit(&options), "anim options");
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(size.width(), size.height(), &options);
    check(encoder, "anim encoder");
    WebPConfig config;
    check(WebPConfigInit(&config), "config");
    config.lossless = 1;
    int timestamp = 0;
    for (const QImage& frame : frames) {
        const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
        WebPPicture picture;
        check(WebPPictureInit(&picture), "picture");
        // Must be set before the import, which would otherwise convert the pixels to YUV and lose
        // colour detail.
        picture.use_argb = 1;
        picture.width = argb.width();
        picture.height = argb.height();
        check(WebPPictureImportBGRA(&picture, argb.constBits(), int(argb.bytesPerLine())), "import");
        check(WebPAnimEncoderAdd(encoder, &picture, timestamp, &config), "add");
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    // A null frame ends the animation, and its timestamp gives the last frame its duration: three
    // frames start at 0, 100 and 200 ms, and the end is at 300.
    check(WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr), "end");
    WebPData data;
    WebPDataInit(&data);
    check(WebPAnimEncoderAssemble(encoder, &data), "assemble");
    QByteArray bytes(reinterpret_cast<const char*>(data.bytes), qsizetype(data.size));
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

QImage libwebpDecode(const QByteArray& webp)
{
    int w = 0, h = 0;
    std::uint8_t* bgra = WebPDecodeBGRA(
        reinterpret_cast<const std::uint8_t*>(webp.constData()), std::size_t(webp.size()), &w, &h);
    check(bgra, "WebPDecodeBGRA");
    QImage image(w, h, QImage::Format_ARGB32);
    // The decoder's rows are packed at w × 4 bytes; copying by row leaves the place of each scan
    // line to QImage.
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), bgra + std::size_t(y) * std::size_t(w) * 4, std::size_t(w) * 4);
    WebPFree(bgra);
    return image;
}

namespace {

// The userdata is the array given to heif_context_write; returning the Ok code lets the writing go
// on.
heif_error appendHeif(heif_context*, const void* data, std::size_t size, void* userdata)
{
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error { heif_error_Ok, heif_suberror_Unspecified, "" };
}

// The picture as libheif's encoder takes it.
heif_image* heifImage(const QImage& picture, const HeifEncoding& encoding)
{
    // The caller owns the returned image and releases it with heif_image_release.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    const bool alpha = picture.hasAlphaChannel();
    const bool high = encoding.bitDepth > 8;
    const int w = argb.width(), h = argb.height();
    heif_image* image = nullptr;
    if (encoding.grey) {
        heif_image_create(w, h, heif_colorspace_monochrome, heif_chroma_monochrome, &image);
        heif_image_add_plane(image, heif_channel_Y, w, h, encoding.bitDepth);
    } else {
        const heif_chroma chroma = high
            ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
            : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
        heif_image_create(w, h, heif_colorspace_RGB, chroma, &image);
        heif_image_add_plane(image, heif_channel_interleaved, w, h, encoding.bitDepth);
    }
    int stride = 0;
    std::uint8_t* plane
        = heif_image_get_plane(image, encoding.grey ? heif_channel_Y : heif_channel_interleaved, &stride);
    const int most = (1 << encoding.bitDepth) - 1;
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        // Rows start at multiples of the stride, which may be longer than the pixels need.
        std::uint8_t* out = plane + std::ptrdiff_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            std::vector<int> samples;
            // A grey picture is taken from the green channel alone, and its alpha is dropped.
            if (encoding.grey)
                samples = { qGreen(row[x]) };
            else
                samples = { qRed(row[x]), qGreen(row[x]), qBlue(row[x]) };
            if (alpha && !encoding.grey)
                samples.push_back(qAlpha(row[x]));
            for (const int s : samples) {
                // Above 8 bits a level is stretched to the full range and stored low byte first.
                // At 10 bits, 128 becomes 128 × 1023 / 255 = 513.5, rounded to 514 and stored as
                // the bytes 2 and 2.
                const int v = high ? int(std::lrint(s * most / 255.0)) : s;
                *out++ = std::uint8_t(v & 0xFF);
                if (high)
                    *out++ = std::uint8_t(v >> 8);
            }
        }
    }
    if (!encoding.icc.isEmpty())
        heif_image_set_raw_color_profile(image, "prof", encoding.icc.constData(), std::size_t(encoding.icc.size()));
    return image;
}

} // namespace

// An empty optional means the file could not be made here: no encoder for the format, a failed
// encoding, or the case ruled out below. A caller can tell that from a file with wrong contents.
std::optional<QByteArray> heifFile(const QImage& picture, const HeifEncoding& encoding)
{
    // Debian 12's libheif sets up libaom wrongly for more than 8 bits, which then fails an
    // assertion and ends the process.
    if (encoding.codec == HeifCodec::Av1 && encoding.bitDepth > 8)
        return std::nullopt;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    const heif_compression_format format
        = encoding.codec == HeifCodec::Hevc ? heif_compression_HEVC : heif_compression_AV1;
    if (heif_context_get_encoder_for_format(context, format, &encoder).code) {
        heif_context_free(context);
        return std::nullopt;
    }
    heif_encoder_set_lossy_quality(encoder, 95);
    // Parameter names belong to the encoder in use, so each codec has its own; both settings
    // favour speed over size.
    if (encoding.codec == HeifCodec::Av1)
        heif_encoder_set_parameter(encoder, "speed", "9");
    else
        heif_encoder_set_parameter(encoder, "preset", "ultrafast");

    heif_image* image = heifImage(picture, encoding);
    heif_encoding_options* options = heif_encoding_options_alloc();
    // libheif numbers orientations as EXIF does, 1 to 8, so the number is cast directly. The
    // pixels are handed over unturned.
    options->image_orientation = heif_orientation(encoding.orientation);
    heif_image_handle* handle = nullptr;
    const heif_error encoded = heif_context_encode_image(context, image, encoder, options, &handle);
    std::optional<QByteArray> bytes;
    if (!encoded.code) {
        // As a camera's writer keeps them: libheif scales a larger picture down to the thumbnail's
        // size, and gives it the transforms of the picture it belongs to.
        for (const QImage& small : encoding.thumbnails) {
            // libheif makes no thumbnail of a picture that already fits the box, so it gets one
            // twice as large: 40 × 30 goes in as 80 × 60 with a box of 40 and comes out as 40 ×
            // 30. Such a refusal can leave the handle null without an error, hence the second
            // test.
            heif_image* thumbnail = heifImage(small.scaled(small.size() * 2), encoding);
            heif_image_handle* thumbnailHandle = nullptr;
            if (!heif_context_encode_thumbnail(context, thumbnail, handle, encoder, options,
                    std::max(small.width(), small.height()), &thumbnailHandle)
                     .code
                && thumbnailHandle)
                heif_image_handle_release(thumbnailHandle);
            heif_image_release(thumbnail);
        }
        if (!encoding.exif.isEmpty())
            heif_context_add_exif_metadata(context, handle, encoding.exif.constData(), int(encoding.exif.size()));
        heif_writer writer { 1, appendHeif };
        // Creates the empty array first, since the writer needs an object to append to.
        bytes.emplace();
        heif_context_write(context, &writer, &*bytes);
        heif_image_handle_release(handle);
    }
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return bytes;
}

QImage libheifDecode(const QByteArray& heif)
{
    heif_context* context = heif_context_alloc();
    // The context refers to the caller's bytes without copying them, so heif must stay unchanged
    // until the context is freed.
    check(!heif_context_read_from_memory_without_copy(
              context, heif.constData(), std::size_t(heif.size()), nullptr)
               .code,
        "read");
    heif_image_handle* handle = nullptr;
    check(!heif_context_get_primary_image_handle(context, &handle).code, "primary");
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    const bool high = heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
    const heif_chroma chroma = high
        ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
        : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* image = nullptr;
    check(!heif_decode_image(handle, &image, heif_colorspace_RGB, chroma, nullptr).code, "decode");
    // The bits actually used, such as 10, and not the 16 a sample takes in memory; the scaling
    // below depends on it.
    const int depth = heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved);
    const int w = heif_image_get_width(image, heif_channel_interleaved);
    const int h = heif_image_get_height(image, heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    QImage out(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const double most = double((1 << depth) - 1);
    const int channels = alpha ? 4 : 3;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = plane + std::ptrdiff_t(y) * stride;
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Alpha starts opaque and is replaced only when the picture has a fourth channel.
            int c[4] = { 0, 0, 0, 255 };
            for (int i = 0; i < channels; ++i) {
                const int v = high ? in[0] | in[1] << 8 : in[0];
                in += high ? 2 : 1;
                // The reverse of the stretching in heifImage: 514 of 1023 gives 128.1, rounded
                // back to 128.
                c[i] = high ? int(std::lrint(v * 255.0 / most)) : v;
            }
            row[x] = qRgba(c[0], c[1], c[2], c[3]);
        }
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return out;
}

QByteArray exifOrientationBlock(int orientation)
{
    // Little-endian TIFF header, one directory of one SHORT entry.
    QByteArray b("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18);
    // The value's two bytes are followed by two zeros that fill its four-byte field and four that
    // say no further directory follows: 18 + 2 + 6 = 26 bytes.
    b.append(char(orientation)).append('\0').append(QByteArray(6, '\0'));
    return b;
}

} // namespace fixtures
