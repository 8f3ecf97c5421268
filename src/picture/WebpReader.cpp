#include "WebpReader.h"

#include "CannotRead.h"
#include "DecodePlan.h"
#include "ExifOrientation.h"
#include "PictureLimits.h"

#include <QCoreApplication>
#include <QtEndian>

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace thumbrix::picture {

namespace {

struct DemuxRelease {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct AnimRelease {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

QString cutShort(qint64 size, qint64 declared)
{
    return QCoreApplication::translate("picture", "the WebP file is cut short (%1 of %2 bytes)")
        .arg(size)
        .arg(declared);
}

// Running out of memory leaves by exception, so a caller assigning the result to error_ sets
// nothing in that case.
QString decodeFailure(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        throw std::bad_alloc();
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return QCoreApplication::translate("picture", "the WebP file is cut short");
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return QCoreApplication::translate("picture", "the WebP file uses a feature that cannot be read");
    default:
        return QCoreApplication::translate("picture", "the WebP file's picture data is damaged");
    }
}

QByteArray chunk(const WebPDemuxer* demux, const char* fourcc)
{
    WebPChunkIterator it;
    QByteArray bytes;
    // Chunk numbers start at 1, so this asks for the first one of that name. The bytes are copied
    // because the iterator points into memory the result may outlive.
    if (WebPDemuxGetChunk(demux, fourcc, 1, &it))
        bytes = QByteArray(reinterpret_cast<const char*>(it.chunk.bytes), qsizetype(it.chunk.size));
    WebPDemuxReleaseChunkIterator(&it);
    return bytes;
}

class WebpReader final : public PictureReader {
public:
    explicit WebpReader(QIODevice& file);

    QSize storedSize() const override { return size_; }
    QImageIOHandler::Transformations transformation() const override { return turn_; }
    QByteArray iccProfile() const override { return icc_; }
    QString error() const override { return error_; }
    QImage readWhole() override;
    QSize reducedSize(QSize need) override;
    QImage readReduced() override;

private:
    QImage stillPicture(QSize size);
    QImage firstFrame();

    // The decoder reads from memory only, so the file is read into it once, whole.
    QByteArray bytes_;
    QSize size_;
    bool animated_ = false;
    bool alpha_ = false;
    QImageIOHandler::Transformations turn_;
    QByteArray icc_;
    QString error_;
    QSize scaled_; ///< the size reducedSize chose
};

WebpReader::WebpReader(QIODevice& file)
{
    const QByteArray head = file.peek(64);
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(
        reinterpret_cast<const std::uint8_t*>(head.constData()), std::size_t(head.size()), &features);
    if (status != VP8_STATUS_OK) {
        error_ = decodeFailure(status);
        return;
    }
    size_ = QSize(features.width, features.height);
    animated_ = features.has_animation;
    alpha_ = features.has_alpha;
    // One beyond the limits is refused by its size alone, before the file is read.
    if (!fitsPictureLimits(size_.width(), size_.height()))
        return;
    const qint64 declared = qint64(qFromLittleEndian<quint32>(head.constData() + 4)) + 8;
    if (file.size() < declared) {
        error_ = cutShort(file.size(), declared);
        return;
    }
    if (!file.seek(0) || (bytes_ = file.read(declared)).size() != declared) {
        error_ = cannotRead(file);
        return;
    }
    const WebPData data { reinterpret_cast<const std::uint8_t*>(bytes_.constData()),
        std::size_t(bytes_.size()) };
    const std::unique_ptr<WebPDemuxer, DemuxRelease> demux(WebPDemux(&data));
    if (!demux) {
        error_
            = QCoreApplication::translate("picture", "the WebP file is damaged (its chunks do not add up)");
        return;
    }
    const std::uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
    if (flags & ICCP_FLAG)
        icc_ = chunk(demux.get(), "ICCP");
    if (flags & EXIF_FLAG)
        turn_ = exifTransformation(chunk(demux.get(), "EXIF"));
}

QImage WebpReader::readWhole()
{
    if (!error_.isEmpty())
        return {};
    QImage image = animated_ ? firstFrame() : stillPicture(size_);
    bytes_.clear();
    return image;
}

// libwebp scales as it decodes, to any size: to the smallest of the picture's proportions that
// holds `need`, where that halves it at least (less would save little of the decoding). Not for an
// animation, whose frames are composed at full size.
QSize WebpReader::reducedSize(QSize need)
{
    if (!error_.isEmpty() || animated_ || bytes_.isEmpty() || reductionFactor(size_, need) < 2)
        return {};
    const std::int64_t w = size_.width(), h = size_.height();
    const std::int64_t across = std::max(need.width(), 1), down = std::max(need.height(), 1);
    // The side that binds is kept as needed; the other is rounded up, so that it holds its need.
    scaled_ = across * h >= down * w ? QSize(int(across), int((across * h + w - 1) / w))
                                     : QSize(int((down * w + h - 1) / h), int(down));
    return scaled_;
}

QImage WebpReader::readReduced()
{
    if (!error_.isEmpty() || !scaled_.isValid())
        return {};
    QImage image = stillPicture(scaled_);
    bytes_.clear();
    return image;
}

QImage WebpReader::stillPicture(QSize size)
{
    QImage image(size, alpha_ ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    // Decoded straight into the picture: blue, green, red, alpha is ARGB32's order in memory.
    WebPDecoderConfig config;
    WebPInitDecoderConfig(&config);
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    if (size != size_) {
        config.options.use_scaling = 1;
        config.options.scaled_width = size.width();
        config.options.scaled_height = size.height();
    }
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = std::size_t(image.sizeInBytes());
    const VP8StatusCode status = WebPDecode(
        reinterpret_cast<const std::uint8_t*>(bytes_.constData()), std::size_t(bytes_.size()), &config);
    if (status != VP8_STATUS_OK) {
        error_ = decodeFailure(status);
        return {};
    }
    return image;
}

// The first frame as the animation decoder composes it on the canvas, which starts transparent
// (the background colour the file may name is only a hint, which viewers pass over too).
QImage WebpReader::firstFrame()
{
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData data { reinterpret_cast<const std::uint8_t*>(bytes_.constData()),
        std::size_t(bytes_.size()) };
    const std::unique_ptr<WebPAnimDecoder, AnimRelease> decoder(WebPAnimDecoderNew(&data, &options));
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!decoder || !WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) {
        error_ = QCoreApplication::translate("picture", "the WebP file's first frame is damaged");
        return {};
    }
    QImage image(size_, QImage::Format_ARGB32);
    if (image.isNull())
        throw std::bad_alloc();
    const std::size_t rowBytes = std::size_t(size_.width()) * 4;
    // The canvas belongs to the decoder and goes with it, so its tightly packed rows are copied
    // out before returning.
    for (int y = 0; y < size_.height(); ++y)
        std::memcpy(image.scanLine(y), canvas + rowBytes * std::size_t(y), rowBytes);
    return image;
}

} // namespace

bool isWebp(const QByteArray& head)
{
    return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

std::unique_ptr<PictureReader> openWebp(QIODevice& file)
{
    // The reader keeps no reference to the device after construction; a failed read shows in its
    // error(), not as a null pointer.
    return std::make_unique<WebpReader>(file);
}

} // namespace thumbrix::picture
