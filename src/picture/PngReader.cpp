#include "PngReader.h"

#include "CannotRead.h"
#include "ExifOrientation.h"

#include <QCoreApplication>
#include <QtEndian>

#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace thumbrix::picture {

namespace {

// libpng reports a fatal error by calling the error function, which must not return: it jumps
// back to the setjmp of the step that called into libpng. No object with a destructor lives in
// the frames between (libpng's own C frames and the trivial callbacks below).
struct Stream {
    QIODevice* file = nullptr;
    std::jmp_buf jump;
    char message[256] {};
    bool cutShort = false; // the file ended inside a chunk
    bool readFailed = false; // the device gave an error, which libpng's message does not tell
    bool outOfMemory = false;
};

[[noreturn]] void fail(png_structp png, png_const_charp message)
{
    auto* stream = static_cast<Stream*>(png_get_error_ptr(png));
    std::strncpy(stream->message, message ? message : "", sizeof stream->message - 1);
    std::longjmp(stream->jump, 1);
}

// Warnings (an ancillary chunk with a bad checksum, which libpng drops) go nowhere: the picture
// itself is sound.
void warn(png_structp, png_const_charp) { }

void readData(png_structp png, png_bytep data, std::size_t length)
{
    auto* stream = static_cast<Stream*>(png_get_io_ptr(png));
    const qint64 got = stream->file->read(reinterpret_cast<char*>(data), qint64(length));
    if (got < 0) {
        stream->readFailed = true;
        png_error(png, "read error");
    }
    if (std::size_t(got) < length) {
        stream->cutShort = true;
        png_error(png, "cut short");
    }
}

png_voidp allocate(png_structp png, png_alloc_size_t size)
{
    void* p = std::malloc(size);
    if (!p)
        static_cast<Stream*>(png_get_mem_ptr(png))->outOfMemory = true;
    return p;
}

void release(png_structp, png_voidp p)
{
    std::free(p);
}

// The eXIf chunk may follow the picture data, where libpng meets it only after the last row; the
// chunk list is walked first, by its headers alone, for it and for the end of the file.
struct ChunkWalk {
    enum class End { Complete, CutShort, Malformed } end = End::Malformed;
    QByteArray exif;
};

// More than any orientation needs; an EXIF block may carry a large preview.
constexpr std::uint32_t kMostExifBytes = 1 << 20;

ChunkWalk walkChunks(QIODevice& file)
{
    ChunkWalk walk;
    // The file begins where the device stands (a PNG inside an icon begins at 0 of its own buffer).
    const qint64 start = file.pos();
    const qint64 size = file.size();
    qint64 at = start + 8;
    while (true) {
        char header[8];
        if (!file.seek(at) || file.read(header, 8) != 8) {
            walk.end = ChunkWalk::End::CutShort;
            break;
        }
        const std::uint32_t length = qFromBigEndian<quint32>(header);
        if (length > 0x7FFFFFFFu)
            break; // libpng says what is wrong
        if (std::memcmp(header + 4, "IEND", 4) == 0) {
            walk.end = ChunkWalk::End::Complete;
            break;
        }
        if (at + 8 + qint64(length) + 4 > size) {
            walk.end = ChunkWalk::End::CutShort;
            break;
        }
        if (std::memcmp(header + 4, "eXIf", 4) == 0 && walk.exif.isEmpty())
            walk.exif = file.read(std::min(length, kMostExifBytes));
        at += 8 + qint64(length) + 4;
    }
    file.seek(start);
    return walk;
}

} // namespace

// libpng's structures and the state its callbacks reach, at a fixed address.
struct PngDecoder {
    explicit PngDecoder(QIODevice& file) { stream.file = &file; }
    ~PngDecoder() { png_destroy_read_struct(&png, &info, nullptr); }
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    // Each step is one setjmp scope; false when libpng gave up (the reason is in stream).
    bool readHeader()
    {
        // Set before libpng is first called: its error function may be called while it is made.
        if (setjmp(stream.jump))
            return false;
        png = png_create_read_struct_2(
            PNG_LIBPNG_VER_STRING, &stream, fail, warn, &stream, allocate, release);
        if (!png) {
            stream.outOfMemory = true;
            return false;
        }
        info = png_create_info_struct(png);
        if (!info)
            png_error(png, "Out of memory");
        png_set_read_fn(png, &stream, readData);
        // The picture limits are ours, told in our words.
        png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
        png_read_info(png, info);
        width = png_get_image_width(png, info);
        height = png_get_image_height(png, info);
        interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
        const int type = png_get_color_type(png, info);
        grey = !(type & PNG_COLOR_MASK_COLOR);
        alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
        return true;
    }

    // Every row as 8-bit blue, green, red and alpha (or a filler of 255). Samples of 16 bits are
    // reduced by libpng's accurate scaling (v·255 / 65535, to nearest), not by dropping the low
    // byte. An interlaced picture's passes are put together by libpng; it is read whole. The
    // numbers stay as stored: gAMA, cHRM and sRGB chunks change nothing (only an iCCP profile goes
    // on, to the colour step), as an untagged JPEG's numbers stay.
    bool start()
    {
        if (setjmp(stream.jump))
            return false;
        png_set_expand(png); // palettes, grey below 8 bits, tRNS as alpha
        png_set_scale_16(png);
        if (grey)
            png_set_gray_to_rgb(png);
        png_set_bgr(png);
        if (!alpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        if (interlaced)
            png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != std::size_t(width) * 4)
            png_error(png, "unexpected row layout");
        return true;
    }

    bool readRow(unsigned char* pixels)
    {
        if (setjmp(stream.jump))
            return false;
        png_read_row(png, pixels, nullptr);
        // After the last row libpng reads on to the end, checking the rest of the picture data as
        // the whole-picture reader does: a file that goes wrong there is refused by both.
        if (++rowsRead == height)
            png_read_end(png, nullptr);
        return true;
    }

    bool readImage(png_bytepp rows)
    {
        if (setjmp(stream.jump))
            return false;
        png_read_image(png, rows);
        png_read_end(png, nullptr);
        return true;
    }

    Stream stream;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t rowsRead = 0;
    bool interlaced = false;
    bool grey = false;
    bool alpha = false;
};

namespace {

// Why libpng gave up, in words; a shortage of memory is thrown, as everywhere.
QString failure(const PngDecoder& d)
{
    if (d.stream.outOfMemory)
        throw std::bad_alloc();
    if (d.stream.readFailed)
        return cannotRead(*d.stream.file);
    const QByteArray message(d.stream.message);
    if (d.stream.cutShort)
        return QCoreApplication::translate("picture", "the PNG file is cut short");
    if (message.contains("Not enough image data"))
        return QCoreApplication::translate(
            "picture", "the PNG file is cut short (its picture data end early)");
    if (message.contains("CRC error"))
        return QCoreApplication::translate(
            "picture", "the PNG file is damaged (a chunk's checksum is wrong)");
    return QCoreApplication::translate("picture", "the PNG file is damaged (%1)")
        .arg(QString::fromLatin1(message));
}

class PngRows final : public RowSource {
public:
    explicit PngRows(std::unique_ptr<PngDecoder> decoder)
        : decoder_(std::move(decoder))
        , scratch_(std::size_t(decoder_->width) * 4)
    {
    }
    QSize storedSize() const override { return QSize(int(decoder_->width), int(decoder_->height)); }
    bool hasAlpha() const override { return decoder_->alpha; }
    bool readRow(unsigned char* pixels) override
    {
        if (!error_.isEmpty())
            return false;
        if (!decoder_->readRow(pixels)) {
            error_ = failure(*decoder_);
            return false;
        }
        return true;
    }
    // Every row is decoded all the same: each is filtered against the one above it.
    bool skipRow() override { return readRow(scratch_.data()); }
    QString error() const override { return error_; }

private:
    std::unique_ptr<PngDecoder> decoder_;
    std::vector<unsigned char> scratch_;
    QString error_;
};

class PngReader final : public PictureReader {
public:
    explicit PngReader(QIODevice& file)
        : decoder_(std::make_unique<PngDecoder>(file))
    {
        const ChunkWalk walk = walkChunks(file);
        if (walk.end == ChunkWalk::End::CutShort) {
            error_ = QCoreApplication::translate("picture", "the PNG file is cut short");
            return;
        }
        turn_ = exifTransformation(walk.exif);
        if (!decoder_->readHeader()) {
            error_ = failure(*decoder_);
            return;
        }
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        if (png_get_iCCP(decoder_->png, decoder_->info, &name, &compression, &profile, &length) && profile)
            profile_ = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length));
        if (const int type = png_get_color_type(decoder_->png, decoder_->info);
            !(type & PNG_COLOR_MASK_COLOR))
            model_ = ColourModel::Grey;
        size_ = QSize(int(std::min<std::uint32_t>(decoder_->width, INT_MAX)),
            int(std::min<std::uint32_t>(decoder_->height, INT_MAX)));
    }

    QSize storedSize() const override { return size_; }
    QImageIOHandler::Transformations transformation() const override { return turn_; }
    QByteArray iccProfile() const override { return profile_; }
    ColourModel colourModel() const override { return model_; }

    std::unique_ptr<RowSource> takeRows() override
    {
        if (!decoder_ || decoder_->interlaced || !error_.isEmpty())
            return nullptr;
        if (!decoder_->start()) {
            error_ = failure(*decoder_);
            return nullptr;
        }
        return std::make_unique<PngRows>(std::move(decoder_));
    }

    // The raw row and the one above it (up to 8 bytes a pixel), the expanded row, and zlib's
    // window and state.
    std::int64_t workingMemory() const override
    {
        return std::int64_t(size_.width()) * (8 + 8 + 4) + 256 * 1024;
    }

    QImage readWhole() override
    {
        if (!decoder_ || !error_.isEmpty())
            return {};
        if (!decoder_->start()) {
            error_ = failure(*decoder_);
            return {};
        }
        QImage image(int(decoder_->width), int(decoder_->height),
            decoder_->alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image.isNull())
            throw std::bad_alloc();
        std::vector<png_bytep> rows(std::size_t(image.height()));
        for (int y = 0; y < image.height(); ++y)
            rows[std::size_t(y)] = image.scanLine(y);
        if (!decoder_->readImage(rows.data())) {
            error_ = failure(*decoder_);
            return {};
        }
        return image;
    }

    QString error() const override { return error_; }

private:
    std::unique_ptr<PngDecoder> decoder_;
    QSize size_;
    QImageIOHandler::Transformations turn_;
    QByteArray profile_;
    ColourModel model_ = ColourModel::Rgb;
    QString error_;
};

} // namespace

bool isPng(const QByteArray& head)
{
    return head.startsWith("\x89PNG\r\n\x1a\n");
}

std::unique_ptr<PictureReader> openPng(QIODevice& file)
{
    return std::make_unique<PngReader>(file);
}

} // namespace thumbrix::picture
