#include "JxlReader.h"

#include "CannotRead.h"
#include "ExifOrientation.h"

#include <QCoreApplication>

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <jxl/thread_parallel_runner.h>
#include <jxl/thread_parallel_runner_cxx.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace thumbrix::picture {

namespace {

// The file is given to the decoder this much at a time; it keeps what it has not yet used.
constexpr qsizetype kInputChunk = qsizetype(1) << 20;

// The decoder's threads for one picture: a batch already converts several files at once.
constexpr std::size_t kMostThreads = 4;

// What the decoder holds while it decodes, a pixel: libjxl 0.7 keeps the whole frame, in floating
// point, and renders it only once all of it has come (measured: 14 bytes a pixel for an 8-bit
// lossy or lossless RGB picture). Its rows then come all at once, and wait here, 4 bytes a pixel,
// to be handed out; a decoder that renders each group as it comes fills only a band of them.
constexpr std::int64_t kDecoderBytesPerPixel = 16;
constexpr std::int64_t kHeldBytesPerPixel = 4;

QString damaged()
{
    return QCoreApplication::translate("picture", "the JPEG XL file is damaged");
}

QString cutShort()
{
    return QCoreApplication::translate("picture", "the JPEG XL file is cut short");
}

// The decoder, fed from the file as it asks, and the rows it has rendered that are not yet
// handed out. The pixel callback may run on several threads at once.
class JxlDecoding {
public:
    explicit JxlDecoding(QIODevice& file);

    bool readHeader();
    bool readRow(unsigned char* pixels);

    QSize size() const { return size_; }
    bool alpha() const { return alpha_; }
    int orientation() const { return orientation_; }
    QByteArray icc() const { return icc_; }
    ColourModel model() const { return grey_ ? ColourModel::Grey : ColourModel::Rgb; }
    const QString& error() const { return error_; }

private:
    struct Row {
        std::vector<unsigned char> pixels; // blue, green, red, alpha
        std::size_t filled = 0;
    };

    JxlDecoderStatus advance();
    bool feed();
    bool startThreads();
    void takeScanline(std::size_t x, std::size_t y, std::size_t count, const std::uint8_t* samples);
    bool fail(const QString& reason);

    QIODevice& file_;
    JxlDecoderPtr decoder_;
    JxlThreadParallelRunnerPtr runner_;
    QByteArray input_;
    qsizetype unused_ = 0; // the input's last bytes the decoder has not taken yet
    bool inputEnded_ = false;
    bool frameDone_ = false;

    QSize size_;
    bool alpha_ = false;
    bool grey_ = false;
    int orientation_ = 1;
    QByteArray icc_;
    JxlPixelFormat format_ {};

    std::mutex rowsLock_;
    std::deque<Row> rows_; // from nextRow_ on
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
            format_ = { grey_ ? 2u : 4u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0 };
            return true;
        }
        case JXL_DEC_ERROR:
            return fail(damaged());
        default:
            return fail(damaged());
        }
    }
}

void JxlDecoding::takeScanline(std::size_t x, std::size_t y, std::size_t count, const std::uint8_t* samples)
{
    const std::size_t width = std::size_t(size_.width());
    if (y < std::size_t(nextRow_) || x >= width || count > width - x)
        return;
    Row* row;
    {
        const std::lock_guard lock(rowsLock_);
        const std::size_t at = y - std::size_t(nextRow_);
        while (rows_.size() <= at)
            rows_.emplace_back();
        row = &rows_[at];
        if (row->pixels.empty())
            row->pixels.resize(width * 4);
    }
    // Each pixel comes once, so threads never write the same bytes; a deque keeps its elements
    // where they are while others are added behind them.
    unsigned char* out = row->pixels.data() + x * 4;
    if (grey_) {
        for (std::size_t i = 0; i < count; ++i, out += 4, samples += 2) {
            out[0] = out[1] = out[2] = samples[0];
            out[3] = alpha_ ? samples[1] : 255;
        }
    } else {
        for (std::size_t i = 0; i < count; ++i, out += 4, samples += 4) {
            out[0] = samples[2];
            out[1] = samples[1];
            out[2] = samples[0];
            out[3] = alpha_ ? samples[3] : 255;
        }
    }
    const std::lock_guard lock(rowsLock_);
    row->filled += count;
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

bool JxlDecoding::readRow(unsigned char* pixels)
{
    if (!error_.isEmpty())
        return false;
    const std::size_t rowBytes = std::size_t(size_.width()) * 4;
    while (rows_.empty() || rows_.front().filled < std::size_t(size_.width())) {
        if (frameDone_)
            return fail(damaged());
        switch (advance()) {
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            if (JxlDecoderSetImageOutCallback(decoder_.get(), &format_,
                    [](void* self, std::size_t x, std::size_t y, std::size_t count, const void* samples) {
                        static_cast<JxlDecoding*>(self)->takeScanline(
                            x, y, count, static_cast<const std::uint8_t*>(samples));
                    },
                    this)
                != JXL_DEC_SUCCESS)
                return fail(damaged());
            break;
        case JXL_DEC_FULL_IMAGE:
            // The first frame is the picture; the rest of the file is not read.
            frameDone_ = true;
            break;
        case JXL_DEC_SUCCESS:
            frameDone_ = true;
            break;
        default:
            return fail(damaged());
        }
    }
    std::memcpy(pixels, rows_.front().pixels.data(), rowBytes);
    rows_.pop_front();
    ++nextRow_;
    return true;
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
    QImage picture(decoding_->size(), decoding_->alpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < picture.height(); ++y) {
        if (!decoding_->readRow(picture.scanLine(y)))
            return {};
    }
    return picture;
}

} // namespace

bool isJxl(const QByteArray& head)
{
    const JxlSignature signature
        = JxlSignatureCheck(reinterpret_cast<const std::uint8_t*>(head.constData()), std::size_t(head.size()));
    return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

std::unique_ptr<PictureReader> openJxl(QIODevice& file)
{
    return std::make_unique<JxlReader>(file);
}

} // namespace thumbrix::picture
