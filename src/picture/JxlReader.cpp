#include "JxlReader.h"

#include "CannotRead.h"
#include "ExifOrientation.h"

#include <QCoreApplication>

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <jxl/thread_parallel_runner.h>
#include <jxl/thread_parallel_runner_cxx.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace thumbrix::picture {

namespace {

// The file is given to the decoder this much at a time; it keeps what it has not yet used.
constexpr qsizetype kInputChunk = qsizetype(1) << 20;

// The decoder's threads for one picture: a batch already converts several files at once.
constexpr std::size_t kMostThreads = 4;

// What the decoder holds besides the picture, a pixel: libjxl 0.7 keeps the whole frame and
// renders it only once all of it has come (measured: 4 to 5 bytes a pixel of a 12-megapixel
// lossy picture decoded into a buffer; more than three times that through its row callback,
// which is why the picture is decoded whole, and handed out by rows from there).
constexpr std::int64_t kDecoderBytesPerPixel = 6;
constexpr std::int64_t kHeldBytesPerPixel = 4;

QString damaged()
{
    return QCoreApplication::translate("picture", "the JPEG XL file is damaged");
}

QString cutShort()
{
    return QCoreApplication::translate("picture", "the JPEG XL file is cut short");
}

// Red, green, blue and alpha bytes, as libjxl gives them, to the picture's own pixels (opaque
// without alpha), in one pass of word operations that the compiler turns into vector ones.
void toArgb(QImage& picture, bool alpha)
{
    // Rows of 32-bit pixels are never padded.
    auto* pixel = reinterpret_cast<std::uint32_t*>(picture.bits());
    const std::size_t count = std::size_t(picture.sizeInBytes()) / 4;
    const std::uint32_t opaque = alpha ? 0 : 0xFF000000U;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t v = pixel[i];
        if constexpr (std::endian::native == std::endian::big)
            v = __builtin_bswap32(v);
        pixel[i] = (v & 0xFF00FF00U) | (v >> 16 & 0xFFU) | (v & 0xFFU) << 16 | opaque;
    }
}

// The decoder, fed from the file as it asks, and the rows it has rendered that are not yet
// handed out. The pixel callback may run on several threads at once.
class JxlDecoding {
public:
    explicit JxlDecoding(QIODevice& file);

    bool readHeader();
    bool readRow(unsigned char* pixels);
    /// The whole picture, the rows not yet handed out; a null image when it cannot be read.
    QImage takePicture();

    QSize size() const { return size_; }
    bool alpha() const { return alpha_; }
    int orientation() const { return orientation_; }
    QByteArray icc() const { return icc_; }
    ColourModel model() const { return grey_ ? ColourModel::Grey : ColourModel::Rgb; }
    const QString& error() const { return error_; }

private:
    JxlDecoderStatus advance();
    bool feed();
    bool startThreads();
    bool decodePicture();
    bool fail(const QString& reason);

    QIODevice& file_;
    JxlDecoderPtr decoder_;
    JxlThreadParallelRunnerPtr runner_;
    QByteArray input_;
    qsizetype unused_ = 0; // the input's last bytes the decoder has not taken yet
    bool inputEnded_ = false;

    QSize size_;
    bool alpha_ = false;
    bool grey_ = false;
    int orientation_ = 1;
    QByteArray icc_;

    QImage picture_; // decoded at the first row
    int nextRow_ = 0;
    QString error_;
};

JxlDecoding::JxlDecoding(QIODevice& file)
    : file_(file)
    , decoder_(JxlDecoderMake(nullptr))
{
    if (!decoder_)
        throw std::bad_alloc();
}

bool JxlDecoding::fail(const QString& reason)
{
    if (error_.isEmpty())
        error_ = reason;
    return false;
}

// Hands the decoder the bytes it has not used and the file's next chunk behind them.
bool JxlDecoding::feed()
{
    if (inputEnded_)
        return false;
    const qsizetype kept = unused_;
    if (kept > 0)
        std::memmove(input_.data(), input_.constData() + input_.size() - kept, std::size_t(kept));
    input_.resize(kept + kInputChunk);
    const qint64 got = file_.read(input_.data() + kept, kInputChunk);
    if (got < 0)
        return fail(cannotRead(file_));
    input_.resize(kept + qsizetype(got));
    // The decoder is never told the input is closed: asking for more at the end is a cut file.
    if (got == 0) {
        inputEnded_ = true;
        return fail(cutShort());
    }
    unused_ = input_.size();
    JxlDecoderSetInput(decoder_.get(), reinterpret_cast<const std::uint8_t*>(input_.constData()),
        std::size_t(input_.size()));
    return true;
}

// The decoder's next event, with more of the file given to it while it asks for it.
JxlDecoderStatus JxlDecoding::advance()
{
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder_.get());
        if (status != JXL_DEC_NEED_MORE_INPUT)
            return status;
        unused_ = qsizetype(JxlDecoderReleaseInput(decoder_.get()));
        if (!feed())
            return JXL_DEC_ERROR;
    }
}

bool JxlDecoding::readHeader()
{
    if (!file_.seek(0))
        return fail(cannotRead(file_));
    // The decoder turns nothing upright and blends the first frame as it is shown.
    if (JxlDecoderSubscribeEvents(decoder_.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE)
            != JXL_DEC_SUCCESS
        || JxlDecoderSetKeepOrientation(decoder_.get(), JXL_TRUE) != JXL_DEC_SUCCESS
        || JxlDecoderSetUnpremultiplyAlpha(decoder_.get(), JXL_TRUE) != JXL_DEC_SUCCESS)
        return fail(damaged());
    if (!startThreads() || !feed())
        return false;
    JxlBasicInfo info {};
    for (;;) {
        switch (advance()) {
        case JXL_DEC_BASIC_INFO:
            if (JxlDecoderGetBasicInfo(decoder_.get(), &info) != JXL_DEC_SUCCESS)
                return fail(damaged());
            size_ = QSize(int(std::min<std::uint32_t>(info.xsize, INT32_MAX)),
                int(std::min<std::uint32_t>(info.ysize, INT32_MAX)));
            alpha_ = info.alpha_bits > 0;
            grey_ = info.num_color_channels == 1;
            orientation_ = int(info.orientation);
            break;
        case JXL_DEC_COLOR_ENCODING: {
            // The profile of the pixels as they come out, which the colour step turns into sRGB.
            std::size_t iccSize = 0;
            if (JxlDecoderGetICCProfileSize(decoder_.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &iccSize)
                    == JXL_DEC_SUCCESS
                && iccSize > 0) {
                icc_.resize(qsizetype(iccSize));
                if (JxlDecoderGetColorAsICCProfile(decoder_.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                        reinterpret_cast<std::uint8_t*>(icc_.data()), iccSize)
                    != JXL_DEC_SUCCESS)
                    icc_.clear();
            }
            return true;
        }
        case JXL_DEC_ERROR:
            return fail(damaged());
        default:
            return fail(damaged());
        }
    }
}

bool JxlDecoding::startThreads()
{
    const std::size_t threads
        = std::min(kMostThreads, std::max<std::size_t>(1, JxlThreadParallelRunnerDefaultNumWorkerThreads()));
    runner_ = JxlThreadParallelRunnerMake(nullptr, threads);
    if (!runner_ || JxlDecoderSetParallelRunner(decoder_.get(), JxlThreadParallelRunner, runner_.get()) != JXL_DEC_SUCCESS)
        return fail(damaged());
    return true;
}

// The first frame, as it is shown, into the picture: red, green, blue and alpha (grey three
// times), then laid out as blue, green, red and alpha.
bool JxlDecoding::decodePicture()
{
    const JxlPixelFormat format { 4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0 };
    for (;;) {
        switch (advance()) {
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            picture_ = QImage(size_, alpha_ ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            if (picture_.isNull())
                throw std::bad_alloc();
            std::size_t needed = 0;
            if (JxlDecoderImageOutBufferSize(decoder_.get(), &format, &needed) != JXL_DEC_SUCCESS
                || needed != std::size_t(picture_.sizeInBytes())
                || JxlDecoderSetImageOutBuffer(decoder_.get(), &format, picture_.bits(), needed) != JXL_DEC_SUCCESS) {
                picture_ = QImage();
                return fail(damaged());
            }
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            // The first frame is the picture; the rest of the file is not read.
            toArgb(picture_, alpha_);
            return true;
        default:
            picture_ = QImage();
            return fail(damaged());
        }
    }
}

bool JxlDecoding::readRow(unsigned char* pixels)
{
    if (!error_.isEmpty() || (picture_.isNull() && !decodePicture()) || nextRow_ >= picture_.height())
        return false;
    std::memcpy(pixels, picture_.constScanLine(nextRow_++), std::size_t(size_.width()) * 4);
    return true;
}

QImage JxlDecoding::takePicture()
{
    if (!error_.isEmpty() || (picture_.isNull() && !decodePicture()))
        return {};
    return std::move(picture_);
}

class JxlRows final : public RowSource {
public:
    explicit JxlRows(std::unique_ptr<JxlDecoding> decoding)
        : decoding_(std::move(decoding))
        , spare_(std::size_t(decoding_->size().width()) * 4)
    {
    }

    QSize storedSize() const override { return decoding_->size(); }
    bool hasAlpha() const override { return decoding_->alpha(); }
    bool readRow(unsigned char* pixels) override { return decoding_->readRow(pixels); }
    bool skipRow() override { return decoding_->readRow(spare_.data()); }
    QString error() const override { return decoding_->error(); }

private:
    std::unique_ptr<JxlDecoding> decoding_;
    std::vector<unsigned char> spare_;
};

class JxlReader final : public PictureReader {
public:
    explicit JxlReader(QIODevice& file)
        : decoding_(std::make_unique<JxlDecoding>(file))
    {
        decoding_->readHeader();
        // Kept here: the header's answers outlive the rows handed out.
        size_ = decoding_->size();
        alpha_ = decoding_->alpha();
        turn_ = orientationTransformation(decoding_->orientation());
        icc_ = decoding_->icc();
        model_ = decoding_->model();
    }

    QSize storedSize() const override { return size_; }
    QImageIOHandler::Transformations transformation() const override { return turn_; }
    QByteArray iccProfile() const override { return icc_; }
    ColourModel colourModel() const override { return model_; }
    std::unique_ptr<RowSource> takeRows() override
    {
        if (!decoding_ || !decoding_->error().isEmpty())
            return nullptr;
        return std::make_unique<JxlRows>(std::move(decoding_));
    }
    std::int64_t workingMemory() const override
    {
        return std::int64_t(size_.width()) * size_.height() * (kDecoderBytesPerPixel + kHeldBytesPerPixel);
    }
    QImage readWhole() override;
    QString error() const override { return decoding_ ? decoding_->error() : QString(); }

private:
    std::unique_ptr<JxlDecoding> decoding_; // none once the rows are taken
    QSize size_;
    bool alpha_ = false;
    QImageIOHandler::Transformations turn_;
    QByteArray icc_;
    ColourModel model_ = ColourModel::Rgb;
};

QImage JxlReader::readWhole()
{
    if (!decoding_ || !decoding_->error().isEmpty())
        return {};
    return decoding_->takePicture();
}

} // namespace

// What the program finds in this reader's module.
extern "C" Q_DECL_EXPORT void thumbrixOpenReader(QIODevice& file, std::unique_ptr<PictureReader>& reader)
{
    reader = std::make_unique<JxlReader>(file);
}

} // namespace thumbrix::picture
