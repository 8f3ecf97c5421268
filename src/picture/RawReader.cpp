#include "RawReader.h"

#include "CannotRead.h"
#include "JpegRowSource.h"
#include "TiffReader.h"

#include <QBuffer>
#include <QCoreApplication>

#include <libraw/libraw.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace thumbrix::picture {

namespace {

// LibRaw reads the file through this as it needs it, never whole.
class DeviceStream final : public LibRaw_abstract_datastream {
public:
    explicit DeviceStream(QIODevice& file)
        : file_(file)
    {
    }

    int valid() override { return 1; }
    int read(void* data, size_t size, size_t count) override
    {
        if (size == 0 || count == 0)
            return 0;
        const qint64 got = file_.read(static_cast<char*>(data), qint64(size * count));
        return got <= 0 ? 0 : int(std::size_t(got) / size);
    }
    int seek(INT64 offset, int whence) override
    {
        const qint64 base = whence == SEEK_CUR ? file_.pos() : whence == SEEK_END ? file_.size() : 0;
        const qint64 to = base + offset;
        // A damaged offset may point anywhere: past the end reads nothing, as from a file.
        return to >= 0 && file_.seek(std::min(to, file_.size())) ? 0 : -1;
    }
    INT64 tell() override { return file_.pos(); }
    INT64 size() override { return file_.size(); }
    int get_char() override
    {
        char c;
        return file_.getChar(&c) ? int(static_cast<unsigned char>(c)) : -1;
    }
    char* gets(char* line, int size) override { return file_.readLine(line, size) > 0 ? line : nullptr; }
    int scanf_one(const char* format, void* value) override
    {
        // One word of text: what a format that stores numbers as text gives at a time.
        char word[64];
        int n = 0;
        char c = 0;
        const auto space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; };
        do {
            if (!file_.getChar(&c))
                return -1;
        } while (space(c));
        word[n++] = c;
        while (n < int(sizeof word) - 1 && file_.getChar(&c)) {
            if (space(c) || c == '\0')
                break;
            word[n++] = c;
        }
        word[n] = '\0';
        return std::sscanf(word, format, value);
    }
    int eof() override { return file_.atEnd() ? 1 : 0; }
    void* make_jas_stream() override { return nullptr; }

private:
    QIODevice& file_;
};

QString rawFailure(int code)
{
    switch (code) {
    case LIBRAW_UNSUFFICIENT_MEMORY:
        throw std::bad_alloc();
    case LIBRAW_FILE_UNSUPPORTED:
        return QCoreApplication::translate("picture", "the raw file is of a kind LibRaw does not read");
    case LIBRAW_TOO_BIG:
        return QCoreApplication::translate("picture", "the raw file claims a picture larger than may be read");
    case LIBRAW_IO_ERROR:
        return QCoreApplication::translate("picture", "the raw file is cut short");
    default:
        return QCoreApplication::translate("picture", "the raw file is damaged (%1)")
            .arg(QString::fromUtf8(libraw_strerror(code)));
    }
}

// LibRaw's orientation, bit 4 for a swap of the sides first, bit 2 for a flip of the rows and
// bit 1 of the columns, as Qt's mirror, flip and quarter turn clockwise.
QImageIOHandler::Transformations rawTransformation(int flip)
{
    using T = QImageIOHandler::Transformation;
    QImageIOHandler::Transformations t;
    if (flip & 4) {
        t |= T::TransformationRotate90;
        if (!(flip & 2))
            t |= T::TransformationFlip;
    } else if (flip & 2) {
        t |= T::TransformationFlip;
    }
    if (flip & 1)
        t |= T::TransformationMirror;
    return t;
}

struct ImageRelease {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using ProcessedImage = std::unique_ptr<libraw_processed_image_t, ImageRelease>;

// LibRaw's 8-bit RGB (or grey) picture as an RGB32 one.
QImage fromProcessed(const libraw_processed_image_t& processed)
{
    QImage picture(processed.width, processed.height, QImage::Format_RGB32);
    if (picture.isNull())
        throw std::bad_alloc();
    const int colours = processed.colors;
    const unsigned char* in = processed.data;
    for (int y = 0; y < picture.height(); ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x, in += colours)
            out[x] = colours >= 3 ? qRgb(in[0], in[1], in[2]) : qRgb(in[0], in[0], in[0]);
    }
    return picture;
}

class RawReader final : public PictureReader {
public:
    explicit RawReader(QIODevice& file);

    bool isRaw() const { return raw_; }
    QSize storedSize() const override { return size_; }
    QImageIOHandler::Transformations transformation() const override { return turn_; }
    QSize reducedSize(QSize need) override;
    QImage readReduced() override;
    std::int64_t workingMemory() const override
    {
        // LibRaw's development: the raw samples, four 16-bit channels a pixel, and its 8-bit
        // picture before it becomes ours.
        return std::int64_t(size_.width()) * size_.height() * (2 + 8 + 3);
    }
    QImage readWhole() override;
    QString error() const override { return error_; }

private:
    QImage preview();
    QImage developed(bool halfSize);

    DeviceStream stream_;
    std::unique_ptr<LibRaw> processor_;
    bool raw_ = false;
    QSize size_;
    QImageIOHandler::Transformations turn_;
    QSize need_;
    bool fromPreview_ = false; // else a development at half size
    QString error_;
};

RawReader::RawReader(QIODevice& file)
    : stream_(file)
    , processor_(std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_MEMERR_CALLBACK | LIBRAW_OPIONS_NO_DATAERR_CALLBACK))
{
    if (!file.seek(0)) {
        error_ = cannotRead(file);
        raw_ = true;
        return;
    }
    // A TIFF that LibRaw cannot open, however damaged, is the TIFF reader's to judge.
    const bool tiff = isTiff(file.peek(kFormatHeadBytes));
    const int opened = processor_->open_datastream(&stream_);
    raw_ = opened == LIBRAW_SUCCESS || !tiff;
    if (opened != LIBRAW_SUCCESS) {
        error_ = rawFailure(opened);
        return;
    }
    const libraw_image_sizes_t& sizes = processor_->imgdata.sizes;
    size_ = QSize(sizes.width, sizes.height);
    turn_ = rawTransformation(sizes.flip);
}

// The camera's preview when it is at least what is needed, of the picture's shape (not a
// camera's 16:9 screen); else a development at half size when that is.
QSize RawReader::reducedSize(QSize need)
{
    if (!error_.isEmpty() || size_.isEmpty())
        return {};
    need_ = need;
    const libraw_thumbnail_t& thumb = processor_->imgdata.thumbnail;
    const bool shaped = thumb.theight > 0
        && std::abs(double(thumb.twidth) / thumb.theight - double(size_.width()) / size_.height()) <= 0.02;
    if (shaped && thumb.twidth >= need.width() && thumb.theight >= need.height() && thumb.twidth < size_.width()) {
        fromPreview_ = true;
        return QSize(thumb.twidth, thumb.theight);
    }
    const QSize half(size_.width() / 2, size_.height() / 2);
    if (half.width() >= need.width() && half.height() >= need.height() && !half.isEmpty())
        return half;
    return {};
}

QImage RawReader::readReduced()
{
    if (!error_.isEmpty())
        return {};
    if (fromPreview_) {
        if (QImage picture = preview(); !picture.isNull())
            return picture;
    }
    return developed(true);
}

// The camera's own preview, when it is at least what is needed; a null image otherwise.
QImage RawReader::preview()
{
    if (processor_->unpack_thumb() != LIBRAW_SUCCESS)
        return {};
    int code = 0;
    const ProcessedImage made(processor_->dcraw_make_mem_thumb(&code));
    if (!made)
        return {};
    QImage picture;
    if (made->type == LIBRAW_IMAGE_JPEG) {
        QBuffer jpeg;
        jpeg.setData(reinterpret_cast<const char*>(made->data), qsizetype(made->data_size));
        jpeg.open(QIODevice::ReadOnly);
        picture = decodeJpeg(jpeg, 1).image;
    } else if (made->type == LIBRAW_IMAGE_BITMAP && made->bits == 8) {
        picture = fromProcessed(*made);
    }
    // What the header said of it, checked once it is decoded.
    if (picture.isNull() || picture.width() < need_.width() || picture.height() < need_.height())
        return {};
    return picture.convertToFormat(QImage::Format_RGB32);
}

QImage RawReader::developed(bool halfSize)
{
    libraw_output_params_t& params = processor_->imgdata.params;
    params.use_camera_wb = 1;
    params.output_color = 1; // sRGB
    params.output_bps = 8;
    params.user_flip = 0; // turned upright after the reader, as every picture
    params.half_size = halfSize ? 1 : 0;
    if (const int code = processor_->unpack(); code != LIBRAW_SUCCESS) {
        error_ = rawFailure(code);
        return {};
    }
    if (const int code = processor_->dcraw_process(); code != LIBRAW_SUCCESS) {
        error_ = rawFailure(code);
        return {};
    }
    int code = 0;
    const ProcessedImage made(processor_->dcraw_make_mem_image(&code));
    if (!made) {
        error_ = rawFailure(code);
        return {};
    }
    // The developing buffers go before the picture is made.
    processor_->recycle();
    return fromProcessed(*made);
}

QImage RawReader::readWhole()
{
    if (!error_.isEmpty())
        return {};
    return developed(false);
}

} // namespace

bool mayBeRaw(const QByteArray& head)
{
    const auto starts = [&](const char* bytes, qsizetype size) { return head.startsWith(QByteArrayView(bytes, size)); };
    return starts("II*\0", 4) || starts("MM\0*", 4) // TIFF-structured: DNG, CR2, NEF, ARW, PEF, ...
        || starts("IIRO", 4) || starts("IIRS", 4) || starts("MMOR", 4) // ORF
        || starts("IIU\0", 4) // RW2
        || starts("FUJIFILMCCD-RAW", 15) // RAF
        || (head.size() >= 12 && head.mid(4, 8) == "ftypcrx "); // CR3
}

std::unique_ptr<PictureReader> openRaw(QIODevice& file)
{
    auto raw = std::make_unique<RawReader>(file);
    if (!raw->isRaw() && file.seek(0) && isTiff(file.peek(kFormatHeadBytes))) {
        raw.reset();
        return openTiff(file);
    }
    return raw;
}

} // namespace thumbrix::picture
