#include "JpegWriter.h"

#include "AlphaOver.h"
#include "PictureChannels.h"

#include <QCoreApplication>

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <new>
#include <vector>

namespace thumbrix::picture {

namespace {

// From this quality on the colour keeps its full resolution, as common web tools choose: below
// it the eye misses the halved chroma and the file is about a fifth smaller.
constexpr int kFullChromaQuality = 90;

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to the
// setjmp in compress. No object with a destructor lives in the frames between.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] {};
};

[[noreturn]] void fail(j_common_ptr info)
{
    auto* error = reinterpret_cast<ErrorJump*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

void silent(j_common_ptr, int) { }

// Only trivially destructible locals: a longjmp may leave this frame at any libjpeg call.
bool compress(jpeg_compress_struct& info, ErrorJump& error, const QImage& picture, bool grey, int quality,
    unsigned char** bytes, unsigned long* size, unsigned char* greyRow)
{
    if (setjmp(error.jump))
        return false;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, bytes, size);
    info.image_width = JDIMENSION(picture.width());
    info.image_height = JDIMENSION(picture.height());
    info.input_components = grey ? 1 : 4;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX; // RGB32 as it lies in memory
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = TRUE;
    const int sampling = grey || quality >= kFullChromaQuality ? 1 : 2;
    info.comp_info[0].h_samp_factor = sampling;
    info.comp_info[0].v_samp_factor = sampling;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const unsigned char* pixels = picture.constScanLine(int(info.next_scanline));
        JSAMPROW line = const_cast<JSAMPROW>(pixels);
        if (grey) {
            for (int x = 0; x < picture.width(); ++x)
                greyRow[x] = pixels[4 * x + 1];
            line = greyRow;
        }
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

EncodedPicture encodeJpeg(const QImage& source, int quality)
{
    QImage picture = source.hasAlphaChannel() ? alphaOverBackground(source, qRgb(255, 255, 255))
                                              : source.convertToFormat(QImage::Format_RGB32);
    if (picture.isNull())
        throw std::bad_alloc();
    jpeg_compress_struct info {};
    ErrorJump error {};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = fail;
    error.manager.emit_message = silent;
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    // A grey picture goes as one channel: no chroma to code, and no tint from its rounding.
    const bool grey = pixelKindOf(picture).grey;
    std::vector<unsigned char> greyRow(grey ? std::size_t(picture.width()) : 0);
    const bool written
        = compress(info, error, picture, grey, std::clamp(quality, 1, 100), &bytes, &size, greyRow.data());
    jpeg_destroy_compress(&info);
    EncodedPicture encoded;
    if (written)
        encoded.bytes = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size));
    else
        encoded.error = QCoreApplication::translate("picture", "the %1 encoder failed (%2)")
                            .arg(QStringLiteral("JPEG"), QString::fromLocal8Bit(error.message));
    std::free(bytes);
    return encoded;
}

} // namespace thumbrix::picture
