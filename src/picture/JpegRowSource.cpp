#include "JpegRowSource.h"

#include "CannotRead.h"

#include <QCoreApplication>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace thumbrix::picture {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the setjmp in the call that started the decoder's work. No object with a destructor lives in
// the frames between (they are libjpeg's own C frames and the trivial calls below).
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int code; // of the message
    bool outOfMemory;
    bool tellsWarnings; // while the header is read
};

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    errors->code = cinfo->err->msg_code;
    errors->outOfMemory = cinfo->err->msg_code == JERR_OUT_OF_MEMORY;
    std::longjmp(errors->jump, 1);
}

// A warning (stray bytes, a damaged segment the decoder passes over) does not stop the picture.
// The first one of the header is told as a Qt warning, which the conversion tells with the
// file's name; the pixels' own go nowhere, and neither does a second reading of the header.
void emitMessage(j_common_ptr cinfo, int level)
{
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level >= 0)
        return;
    if (errors->tellsWarnings && cinfo->err->num_warnings == 0) {
        char message[JMSG_LENGTH_MAX];
        (*cinfo->err->format_message)(cinfo, message);
        qWarning("%s", message);
    }
    ++cinfo->err->num_warnings;
}

// Large enough that the decoder stays on its fast path, which wants a few kilobytes at hand.
constexpr std::size_t kChunk = 128 * 1024;

// The file, read in pieces as the decoder asks for them.
struct FileSource {
    jpeg_source_mgr pub;
    QIODevice* file;
    std::vector<JOCTET> buffer;
    bool readFailed; // the file gave an error, which the decoder's message does not tell
    bool cutShort; // the file ended before the picture did
};

void initSource(j_decompress_ptr) { }

boolean fillInputBuffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    const qint64 got
        = src->file->read(reinterpret_cast<char*>(src->buffer.data()), qint64(src->buffer.size()));
    if (got < 0) {
        // Not the end of the file: taken for one, the rest of the picture would come out grey.
        src->readFailed = true;
        ERREXIT(cinfo, JERR_FILE_READ);
    }
    if (got == 0) {
        // The end came early: a file cut inside a segment, or cut while it is read (a file
        // without its end is refused before decoding). libjpeg's own reader would put an end
        // marker in and warn, and the rest of the picture would come out grey: it fails instead.
        src->cutShort = true;
        ERREXIT(cinfo, JWRN_JPEG_EOF);
    }
    src->pub.next_input_byte = src->buffer.data();
    src->pub.bytes_in_buffer = std::size_t(got);
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    while (count > 0) {
        if (src->pub.bytes_in_buffer == 0)
            fillInputBuffer(cinfo);
        const std::size_t step = std::min<std::size_t>(std::size_t(count), src->pub.bytes_in_buffer);
        src->pub.next_input_byte += step;
        src->pub.bytes_in_buffer -= step;
        count -= long(step);
    }
}

void termSource(j_decompress_ptr) { }

} // namespace

struct JpegRowSource::Decoder {
    explicit Decoder(QIODevice& file)
    {
        cinfo.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = errorExit;
        errors.pub.emit_message = emitMessage;
        errors.message[0] = '\0';
        errors.code = 0;
        errors.outOfMemory = false;
        errors.tellsWarnings = false;
        source.file = &file;
        source.buffer.resize(kChunk);
        source.readFailed = false;
        source.cutShort = false;
        source.pub.init_source = initSource;
        source.pub.fill_input_buffer = fillInputBuffer;
        source.pub.skip_input_data = skipInputData;
        source.pub.resync_to_restart = jpeg_resync_to_restart;
        source.pub.term_source = termSource;
        source.pub.bytes_in_buffer = 0;
        source.pub.next_input_byte = nullptr;
    }

    ~Decoder()
    {
        std::free(icc);
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }

    // Each step is one setjmp scope; false when libjpeg gave up (the message is in errors).
    bool readHeader(bool tellWarnings = false)
    {
        if (setjmp(errors.jump))
            return false;
        jpeg_create_decompress(&cinfo);
        created = true;
        cinfo.src = &source.pub;
        jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF); // where the orientation is kept
        jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF); // where the colour profile is kept
        errors.tellsWarnings = tellWarnings;
        jpeg_read_header(&cinfo, TRUE);
        errors.tellsWarnings = false;
        // A profile whose pieces do not fit together is as good as none: the decoder only warns.
        if (!jpeg_read_icc_profile(&cinfo, &icc, &iccLength))
            iccLength = 0;
        return true;
    }

    // Rows of 32-bit pixels, or with `greyAsIs` a greyscale file's rows of 8-bit grey; the picture
    // at 1/denominator of its size, by the decoder's own scaled transform.
    bool start(bool greyAsIs = false, int denominator = 1)
    {
        if (setjmp(errors.jump))
            return false;
        cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
        grey = greyAsIs && cinfo.jpeg_color_space == JCS_GRAYSCALE;
        cinfo.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
        cinfo.dct_method = JDCT_ISLOW;
        cinfo.do_fancy_upsampling = TRUE;
        cinfo.scale_num = 1;
        cinfo.scale_denom = unsigned(denominator);
        earlyPass = denominator == 8 && cinfo.progressive_mode && eachComponentTakesItsDcAlone();
        if (earlyPass) {
            cinfo.buffered_image = TRUE;
            cinfo.do_block_smoothing = FALSE;
        }
        jpeg_start_decompress(&cinfo);
        if (earlyPass)
            startEarlyPass();
        started = true;
        return true;
    }

    // At 1/8 a component whose blocks shrink to one pixel takes each block's DC alone. A subsampled
    // one (the chroma of most photographs) is kept larger so that it needs no upsampling, and its
    // smaller transform takes most of the coefficients: that file is read whole, or its colours
    // would not be those of the full decode at 1/8.
    bool eachComponentTakesItsDcAlone()
    {
        jpeg_calc_output_dimensions(&cinfo);
        for (int c = 0; c < cinfo.num_components; ++c) {
            if (cinfo.comp_info[c].DCT_scaled_size != 1)
                return false;
        }
        return true;
    }

    // At 1/8 the transform takes each block's DC alone: a progressive file's picture is whole once
    // the scan that brings the last bit of every component's DC is read, and the scans after it
    // (the low bits of the rest, the largest) are never decoded.
    void startEarlyPass()
    {
        const auto dcComplete = [this] {
            for (int c = 0; c < cinfo.num_components; ++c) {
                if (cinfo.coef_bits[c][0] != 0)
                    return false;
            }
            return true;
        };
        // A scan counts from its start; its rows are decoded as the output asks for them.
        while (!dcComplete() && jpeg_consume_input(&cinfo) != JPEG_REACHED_EOI) { }
        jpeg_start_output(&cinfo, cinfo.input_scan_number);
    }

    bool readScanline(unsigned char* into)
    {
        if (setjmp(errors.jump))
            return false;
        JSAMPROW row = into;
        jpeg_read_scanlines(&cinfo, &row, 1);
        // After the last row the decoder reads on to the end marker, as the whole-picture reader
        // does: a file that goes wrong there is refused by both. (The early pass has its picture
        // whole before the file's last scans, and leaves them unread.)
        if (cinfo.output_scanline == cinfo.output_height && !earlyPass)
            jpeg_finish_decompress(&cinfo);
        return true;
    }

    jpeg_decompress_struct cinfo {};
    ErrorManager errors {};
    FileSource source {};
    bool created = false;
    bool started = false;
    bool cmyk = false;
    bool grey = false;
    bool earlyPass = false; ///< a progressive file read from its first scans only
    JOCTET* icc = nullptr; // the embedded colour profile, allocated by the decoder
    unsigned iccLength = 0;
};

namespace {

QByteArray profileOf(const JpegRowSource::Decoder& d)
{
    return QByteArray(reinterpret_cast<const char*>(d.icc), qsizetype(d.iccLength));
}

ColourModel colourModelOf(const JpegRowSource::Decoder& d)
{
    switch (d.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        return ColourModel::Grey;
    case JCS_CMYK:
    case JCS_YCCK:
        return ColourModel::Cmyk;
    default:
        return ColourModel::Rgb;
    }
}

// Why the decoder gave up; a shortage of memory is thrown, as everywhere.
QString readFailure(const JpegRowSource::Decoder& d)
{
    if (d.errors.outOfMemory)
        throw std::bad_alloc();
    if (d.source.readFailed)
        return cannotRead(*d.source.file);
    if (d.source.cutShort)
        return QCoreApplication::translate("picture", "the JPEG file is cut short");
    const QString message = QString::fromLocal8Bit(d.errors.message);
    // libjpeg's message names the precision (12 or 16 bits) or the process (lossless, hierarchical).
    if (d.errors.code == JERR_BAD_PRECISION || d.errors.code == JERR_SOF_UNSUPPORTED)
        return QCoreApplication::translate("picture", "it is a kind of JPEG that is not read (%1)")
            .arg(message);
    return QCoreApplication::translate("picture", "it cannot be read as a picture (%1)").arg(message);
}

} // namespace

JpegRowSource::JpegRowSource(std::unique_ptr<QIODevice> file)
    : file_(std::move(file))
    , decoder_(std::make_unique<Decoder>(*file_))
{
    if (!decoder_->readHeader())
        error_ = readFailure(*decoder_);
}

JpegRowSource::JpegRowSource(QIODevice& file, HeaderWarnings warnings)
    : decoder_(std::make_unique<Decoder>(file))
{
    if (!decoder_->readHeader(warnings == HeaderWarnings::Told))
        error_ = readFailure(*decoder_);
}

JpegRowSource::~JpegRowSource() = default;

QSize JpegRowSource::storedSize() const
{
    return QSize(int(decoder_->cinfo.image_width), int(decoder_->cinfo.image_height));
}

QByteArray JpegRowSource::iccProfile() const
{
    return profileOf(*decoder_);
}

ColourModel JpegRowSource::colourModel() const
{
    return colourModelOf(*decoder_);
}

QByteArray JpegRowSource::exif() const
{
    for (jpeg_saved_marker_ptr m = decoder_->cinfo.marker_list; m; m = m->next) {
        const QByteArray data(reinterpret_cast<const char*>(m->data), qsizetype(m->data_length));
        if (m->marker == JPEG_APP0 + 1 && data.startsWith(QByteArrayView("Exif\0\0", 6)))
            return data;
    }
    return {};
}

std::int64_t JpegRowSource::workingMemory() const
{
    const jpeg_decompress_struct& c = decoder_->cinfo;
    const std::int64_t w = c.image_width, h = c.image_height;
    // Row buffers: a few bands of up to 16 rows for each of up to four components.
    std::int64_t bytes = w * 4 * 16 * 4;
    if (c.progressive_mode) {
        // Every coefficient of the picture, 2 bytes each, stays until the last scan.
        int maxH = 1, maxV = 1;
        for (int i = 0; i < c.num_components; ++i) {
            maxH = std::max(maxH, c.comp_info[i].h_samp_factor);
            maxV = std::max(maxV, c.comp_info[i].v_samp_factor);
        }
        for (int i = 0; i < c.num_components; ++i) {
            const std::int64_t bw = (w * c.comp_info[i].h_samp_factor + 8 * maxH - 1) / (8 * maxH);
            const std::int64_t bh = (h * c.comp_info[i].v_samp_factor + 8 * maxV - 1) / (8 * maxV);
            bytes += (bw + maxH) * (bh + maxV) * 64 * 2;
        }
    }
    return bytes;
}

namespace {

// One row in the decoder's output format; CMYK as the inks, for the colour step.
bool readPixels(JpegRowSource::Decoder& d, unsigned char* pixels)
{
    if (!d.readScanline(pixels))
        return false;
    if (d.cmyk) {
        // Stored inverted, as Adobe's files keep it (and as every CMYK JPEG is taken to be, since
        // the encoders that write them all do so).
        for (std::size_t i = 0; i < std::size_t(d.cinfo.output_width) * 4; ++i)
            pixels[i] = static_cast<unsigned char>(255 - pixels[i]);
    }
    return true;
}

} // namespace

bool JpegRowSource::readRow(unsigned char* pixels)
{
    if (!ok())
        return false;
    Decoder& d = *decoder_;
    const bool read = (d.started || d.start()) && readPixels(d, pixels);
    if (!read)
        error_ = readFailure(d);
    return read;
}

DecodedJpeg decodeJpeg(QIODevice& file, int denominator)
{
    JpegRowSource::Decoder d(file);
    if (!d.readHeader() || !d.start(true, denominator))
        return { {}, readFailure(d), {}, {} };
    QImage image(int(d.cinfo.output_width), int(d.cinfo.output_height),
        d.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < image.height(); ++y) {
        if (!readPixels(d, image.scanLine(y)))
            return { {}, readFailure(d), {}, {} };
    }
    return { std::move(image), {}, profileOf(d), colourModelOf(d) };
}

bool JpegRowSource::skipRow()
{
    // Decoded all the same: rows skipped inside the decoder could change the smooth upsampling of
    // the rows next to them.
    scratch_.resize(std::size_t(storedSize().width()) * 4);
    return readRow(scratch_.data());
}

} // namespace thumbrix::picture
