// The decode floor of JPEG XL, AVIF, camera raw and SVG files: each library's own decode to
// 8-bit pixels in memory, as the readers ask it for them, and nothing written.
//   library_floor jxl|avif|raw|svg FILE...
// JPEG XL: libjxl to RGBA, 4 threads. AVIF: libavif's decode and its conversion to BGRA, 4
// threads. Raw: LibRaw's development with the camera's white balance into 8-bit sRGB. SVG:
// librsvg's rendering at the drawing's own size. The exit status is 1 if a file could not be
// decoded.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <avif/avif.h>
#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <jxl/thread_parallel_runner.h>
#include <jxl/thread_parallel_runner_cxx.h>
#include <libraw/libraw.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs one decoder, picked by the first argument, over each file named after it; no clock is read
// here, so the timing is left to whatever starts the program. Each decoder takes a path, sets up
// its library's objects anew, decodes into memory that is dropped before it returns, and gives
// back only success or failure. No state passes from one file to the next. The JPEG XL and AVIF
// decoders share this thread count and read the whole file into memory first; LibRaw and librsvg
// are handed the path.
constexpr int kThreads = 4;

// A file that cannot be opened gives an empty vector, not an error, so it is left to the decoder
// to turn it down.
std::vector<unsigned char> bytesOf(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool decodeJxl(const char *path)
{
    const std::vector<unsigned char> bytes = bytesOf(path);
    const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    const JxlThreadParallelRunnerPtr runner = JxlThreadParallelRunnerMake(nullptr, kThreads);
    JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner, runner.get());
    JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_FULL_IMAGE);
    // The decoder reads from this memory without copying it, so the bytes must stay in place until
    // the loop below has returned.
    JxlDecoderSetInput(decoder.get(), bytes.data(), bytes.size());
    JxlDecoderCloseInput(decoder.get());
    // Four 8-bit channels, and an alignment of 0 packs the rows: a 640 × 480 picture takes 640 *
    // 480 * 4 = 1,228,800 bytes.
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    std::vector<unsigned char> pixels;
    // Only the full image is subscribed to, so a good file passes here twice: first to ask for the
    // buffer, then to say that it is filled. Any other status ends the loop as a failure, and an
    // animation stops after its first frame.
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            size_t size = 0;
            JxlDecoderImageOutBufferSize(decoder.get(), &format, &size);
            pixels.resize(size);
            JxlDecoderSetImageOutBuffer(decoder.get(), &format, pixels.data(), size);
        } else {
            return status == JXL_DEC_FULL_IMAGE;
        }
    }
}

bool decodeAvif(const char *path)
{
    const std::vector<unsigned char> bytes = bytesOf(path);
    // Both objects are raw pointers, so a failure only clears the flag and runs on to the destroy
    // calls; an early return would leak them.
    avifDecoder *decoder = avifDecoderCreate();
    decoder->maxThreads = kThreads;
    avifImage *image = avifImageCreateEmpty();
    bool ok = avifDecoderReadMemory(decoder, image, bytes.data(), bytes.size()) == AVIF_RESULT_OK;
    if (ok) {
        avifRGBImage rgb;
        // The defaults take the size and depth from the decoded image, so this must follow the
        // decode. Format and depth must in turn be set before the allocation, which works out the
        // row size from them; a 10-bit picture would otherwise keep 10 bits.
        avifRGBImageSetDefaults(&rgb, image);
        rgb.format = AVIF_RGB_FORMAT_BGRA;
        rgb.depth = 8;
        avifRGBImageAllocatePixels(&rgb);
        ok = avifImageYUVToRGB(image, &rgb) == AVIF_RESULT_OK;
        avifRGBImageFreePixels(&rgb);
    }
    avifImageDestroy(image);
    avifDecoderDestroy(decoder);
    return ok;
}

bool developRaw(const char *path)
{
    const auto raw = std::make_unique<LibRaw>();
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.output_color = 1;
    raw->imgdata.params.output_bps = 8;
    // Each step needs the one before it, and the || stops at the first that fails. The parameters
    // above must be set by now, as the processing reads them.
    if (raw->open_file(path) != LIBRAW_SUCCESS || raw->unpack() != LIBRAW_SUCCESS
        || raw->dcraw_process() != LIBRAW_SUCCESS)
        return false;
    int code = 0;
    libraw_processed_image_t *image = raw->dcraw_make_mem_image(&code);
    LibRaw::dcraw_clear_mem(image);
    return image != nullptr;
}

bool renderSvg(const char *path)
{
    GError *error = nullptr;
    RsvgHandle *handle = rsvg_handle_new_from_file(path, &error);
    if (!handle)
        return false;
    double w = 0, h = 0;
    // A drawing whose size cannot be told in pixels, such as one given in percentages, counts as
    // not decoded.
    bool ok = rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h);
    if (ok) {
        // Rounded up so that a fractional edge still has pixels: 100.2 × 50 gets a 101 × 50
        // surface, while the viewport keeps 100.2.
        cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(w)), int(std::ceil(h)));
        cairo_t *cairo = cairo_create(surface);
        const RsvgRectangle viewport{0, 0, w, h};
        ok = rsvg_handle_render_document(handle, cairo, &viewport, &error);
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
    }
    g_object_unref(handle);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const std::string kind = argv[1];
    int status = 0;
    for (int k = 2; k < argc; ++k) {
        // An unknown kind fails for each file in turn, so it ends in status 1; a missing kind ends
        // in 2.
        const bool ok = kind == "jxl" ? decodeJxl(argv[k])
            : kind == "avif"          ? decodeAvif(argv[k])
            : kind == "raw"           ? developRaw(argv[k])
            : kind == "svg"           ? renderSvg(argv[k])
                                      : false;
        if (!ok) {
            std::fprintf(stderr, "library_floor: %s: not decoded\n", argv[k]);
            status = 1;
        }
    }
    return status;
}
