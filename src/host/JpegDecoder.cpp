/*
 * Reads the header first, chooses a scale from it, and only then allocates the image and decodes
 * into it. An empty optional leaves the picture to another decoder, while lack of memory for the
 * image is reported as an error text. Without libjpeg-turbo every picture is declined.
 */
#include "JpegDecoder.h"

#include "ExifOrientation.h"

#ifdef THUMBRIX_HAVE_TURBOJPEG
#include <turbojpeg.h>
#endif

#include <memory>

namespace thumbrix::host {

#ifdef THUMBRIX_HAVE_TURBOJPEG

std::optional<LoadedPicture> decodeJpeg(const QByteArray& bytes, const ReducedSize& reducedSize)
{
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    if (!handle)
        return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colourspace) != 0)
        return std::nullopt;
    if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK || width <= 0 || height <= 0)
        return std::nullopt;

    const int orientation = exifOrientation(bytes);
    const QSize stored(width, height);
    const QSize full = swapsSides(orientation) ? stored.transposed() : stored;
    // Widened before multiplying: 50000 x 50000 is 2500000000, more than a 32-bit int holds.
    if (std::int64_t(width) * height > kMaxPicturePixels)
        return std::nullopt; // the general decoder words the refusal

    tjscalingfactor scale{1, 1};
    if (reducedSize) {
        const QSize wanted = reducedSize(full);
        // The wanted size is upright but the decoder scales the stored sides, so they are swapped
        // back.
        const QSize need = swapsSides(orientation) ? wanted.transposed() : wanted;
        // Smallest scale first: for 4000 x 3000 with 600 x 400 needed, 1/8 gives 500 x 375, too
        // small, and 1/4 gives 1000 x 750, taken. If none suffices, the scale stays 1/1.
        for (const int d : {8, 4, 2}) {
            const tjscalingfactor f{1, d};
            if (TJSCALED(width, f) >= need.width() && TJSCALED(height, f) >= need.height()) {
                scale = f;
                break;
            }
        }
    }
    QImage image(TJSCALED(width, scale), TJSCALED(height, scale), QImage::Format_RGB32);
    if (image.isNull())
        return LoadedPicture{{}, {}, QStringLiteral("there is not enough memory for the picture")};
    // BGRA in memory is RGB32's native word on a little-endian machine, alpha 255.
    if (tjDecompress2(handle.get(), data, size, image.bits(), image.width(), int(image.bytesPerLine()), image.height(),
                      TJPF_BGRA, 0) != 0
        && tjGetErrorCode(handle.get()) != TJERR_WARNING)
        return std::nullopt;
    // Data that gave only a warning gets here too. `full` is the upright size before scaling.
    return LoadedPicture{upright(std::move(image), orientation), full, {}};
}

#else

std::optional<LoadedPicture> decodeJpeg(const QByteArray&, const ReducedSize&)
{
    return std::nullopt;
}

#endif

} // namespace thumbrix::host
