// The decode floor of PNG, TIFF, WebP and HEIF files: each library's own decode, to nothing.
//   decode_floor FILE...
// PNG: every row through libpng (inflated and unfiltered, as stored) into one row buffer. TIFF:
// every strip or tile of every directory decoded by libtiff into one buffer. WebP: the whole
// picture decoded by libwebp to RGB. HEIF: the primary image decoded by libheif in its own
// colour space and chroma (no conversion). The format is told by the file's first bytes. Nothing
// is written; the exit status is 1 if a file could not be decoded.
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <libheif/heif.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

struct FileClose {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
struct TiffClose {
    void operator()(TIFF *t) const { TIFFClose(t); }
};
struct HeifContextFree {
    void operator()(heif_context *c) const { heif_context_free(c); }
};
struct HeifHandleRelease {
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
};
struct HeifImageRelease {
    void operator()(heif_image *i) const { heif_image_release(i); }
};

// libpng's default error handler aborts where no jump buffer is set, so a broken file ends the
// run rather than being reported; the floor is measured on good files only.
bool decodePng(const char *path)
{
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path, "rb"));
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    const png_uint_32 height = png_get_image_height(png, info);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool decodeTiff(const char *path)
{
    std::unique_ptr<TIFF, TiffClose> tiff(TIFFOpen(path, "r"));
    if (!tiff)
        return false;
    do {
        const bool tiled = TIFFIsTiled(tiff.get());
        const tmsize_t size = tiled ? TIFFTileSize(tiff.get()) : TIFFStripSize(tiff.get());
        const uint32_t count = tiled ? TIFFNumberOfTiles(tiff.get()) : TIFFNumberOfStrips(tiff.get());
        std::vector<unsigned char> buffer(static_cast<size_t>(size));
        for (uint32_t k = 0; k < count; ++k) {
            const tmsize_t got = tiled ? TIFFReadEncodedTile(tiff.get(), k, buffer.data(), size)
                                       : TIFFReadEncodedStrip(tiff.get(), k, buffer.data(), size);
            if (got < 0)
                return false;
        }
    } while (TIFFReadDirectory(tiff.get()));
    return true;
}

bool decodeWebp(const std::vector<unsigned char> &bytes)
{
    int width = 0, height = 0;
    uint8_t *pixels = WebPDecodeRGB(bytes.data(), bytes.size(), &width, &height);
    WebPFree(pixels);
    return pixels != nullptr;
}

bool decodeHeif(const char *path)
{
    std::unique_ptr<heif_context, HeifContextFree> context(heif_context_alloc());
    if (heif_context_read_from_file(context.get(), path, nullptr).code != heif_error_Ok)
        return false;
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_image_handle, HeifHandleRelease> handle(rawHandle);
    heif_image *rawImage = nullptr;
    const heif_error decoded = heif_decode_image(handle.get(), &rawImage, heif_colorspace_undefined,
                                                 heif_chroma_undefined, nullptr);
    std::unique_ptr<heif_image, HeifImageRelease> image(rawImage);
    return decoded.code == heif_error_Ok;
}

bool decode(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> head(12);
    if (!in.read(reinterpret_cast<char *>(head.data()), static_cast<std::streamsize>(head.size())))
        return false;
    if (std::memcmp(head.data(), "\x89PNG", 4) == 0)
        return decodePng(path);
    if (std::memcmp(head.data(), "II*\0", 4) == 0 || std::memcmp(head.data(), "MM\0*", 4) == 0)
        return decodeTiff(path);
    if (std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(head.data() + 8, "WEBP", 4) == 0) {
        in.seekg(0);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
        return decodeWebp(bytes);
    }
    if (std::memcmp(head.data() + 4, "ftyp", 4) == 0)
        return decodeHeif(path);
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    int status = 0;
    for (int k = 1; k < argc; ++k) {
        if (!decode(argv[k])) {
            std::fprintf(stderr, "decode_floor: %s: not decoded\n", argv[k]);
            status = 1;
        }
    }
    return status;
}
