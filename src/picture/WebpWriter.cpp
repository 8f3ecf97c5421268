/*
 * Encodes a QImage as an in-memory WebP file with libwebp. encodeWebp converts the pixels to
 * ARGB32, configures the encoder, imports the pixels into its picture and has writeTo collect the
 * output in a QByteArray. Running out of memory leaves as std::bad_alloc; other encoder failures
 * come back as a message beside empty bytes.
 */
#include "WebpWriter.h"

#include "PictureChannels.h"

#include <QCoreApplication>

#include <webp/encode.h>

#include <algorithm>
#include <new>

namespace thumbrix::picture {

namespace {

// An exception must not unwind through the C encoder, so a failed append becomes a 0 return, which
// encodeWebp sees as VP8_ENC_ERROR_BAD_WRITE and throws again as std::bad_alloc.
int writeTo(const std::uint8_t* data, std::size_t size, const WebPPicture* picture)
{
    auto* bytes = static_cast<QByteArray*>(picture->custom_ptr);
    try {
        bytes->append(reinterpret_cast<const char*>(data), qsizetype(size));
    } catch (const std::bad_alloc&) {
        return 0; // the encoder stops with a writer error
    }
    return 1;
}

// Frees the buffers that the import allocates, also when encodeWebp throws.
struct PictureGuard {
    WebPPicture picture;
    ~PictureGuard() { WebPPictureFree(&picture); }
};

QString failure(WebPEncodingError code)
{
    return QCoreApplication::translate("picture", "the %1 encoder failed (%2)")
        .arg(QStringLiteral("WebP"), QStringLiteral("error %1").arg(int(code)));
}

} // namespace

WebpOptions webpOptionsFor(int quality)
{
    // 100 gives { 100, true }, 99 gives { 99, false } and 0 gives { 1, false }.
    return { std::clamp(quality, 1, 100), quality >= 100 };
}

EncodedPicture encodeWebp(const QImage& source, const WebpOptions& options)
{
    const QImage picture = asArgb32(source);
    if (picture.isNull())
        throw std::bad_alloc();
    WebPConfig config;
    if (!WebPConfigInit(&config))
        return { {}, failure(VP8_ENC_ERROR_INVALID_CONFIGURATION) };
    if (options.lossless) {
        // Level 6 of 9: the default effort, a few percent above the smallest at a fraction of the time.
        WebPConfigLosslessPreset(&config, 6);
    } else {
        // Clamped here too, as a caller can fill WebpOptions without webpOptionsFor.
        config.quality = float(std::clamp(options.quality, 1, 100));
    }
    PictureGuard guard;
    if (!WebPPictureInit(&guard.picture))
        return { {}, failure(VP8_ENC_ERROR_INVALID_CONFIGURATION) };
    WebPPicture& frame = guard.picture;
    // Set before the import, which reads it to choose between keeping ARGB samples and converting
    // to YUV, a lossy step.
    frame.use_argb = options.lossless ? 1 : 0;
    frame.width = picture.width();
    frame.height = picture.height();
    const bool alpha = pixelKindOf(picture).alpha;
    // ARGB32 lies in memory as blue, green, red, alpha on a little-endian machine.
    const int imported = alpha
        ? WebPPictureImportBGRA(&frame, picture.constBits(), int(picture.bytesPerLine()))
        : WebPPictureImportBGRX(&frame, picture.constBits(), int(picture.bytesPerLine()));
    if (!imported)
        throw std::bad_alloc();
    QByteArray bytes;
    frame.writer = writeTo;
    frame.custom_ptr = &bytes;
    if (!WebPEncode(&config, &frame)) {
        if (frame.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY || frame.error_code == VP8_ENC_ERROR_BAD_WRITE)
            throw std::bad_alloc();
        return { {}, failure(frame.error_code) };
    }
    return { std::move(bytes), {} };
}

} // namespace thumbrix::picture
