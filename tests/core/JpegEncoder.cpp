/*
 * Turns a QImage into the bytes of a JPEG, built in memory with libjpeg to the colour model,
 * sampling, scans and profile a test asks for. The picture is brought to 32-bit RGB, the
 * compressor is set up, then each row is repacked and written. The order of the setup matters:
 * libjpeg's defaults come first, the overrides after them, and the profile goes between the start
 * and the first row.
 */
#include "JpegEncoder.h"

#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <vector>

namespace fixtures {

QByteArray encodeJpeg(const QImage& source, const JpegKind& kind)
{
    const QImage picture = source.convertToFormat(QImage::Format_RGB32);
    jpeg_compress_struct c {};
    jpeg_error_mgr errors {};
    c.err = jpeg_std_error(&errors); // a test fixture: libjpeg's own exit on error will do
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = JDIMENSION(picture.width());
    c.image_height = JDIMENSION(picture.height());
    using Colour = JpegKind::Colour;
    // YCCK is fed as CMYK samples too; libjpeg makes the YCCK itself.
    const bool fourChannels = kind.colour == Colour::Cmyk || kind.colour == Colour::Ycck;
    c.input_components = kind.colour == Colour::Grey ? 1 : fourChannels ? 4 : 3;
    c.in_color_space = kind.colour == Colour::Grey ? JCS_GRAYSCALE : fourChannels ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    if (kind.colour == Colour::Ycck)
        jpeg_set_colorspace(&c, JCS_YCCK);
    jpeg_set_quality(&c, kind.quality, TRUE);
    // Set after the colour space, since choosing one resets the sampling factors.
    c.comp_info[0].h_samp_factor = kind.colour == Colour::Grey ? 1 : kind.hSample;
    c.comp_info[0].v_samp_factor = kind.colour == Colour::Grey ? 1 : kind.vSample;
    for (int i = 1; i < c.num_components; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    c.restart_in_rows = kind.restartRows;
    if (kind.progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    if (!kind.iccProfile.isEmpty())
        jpeg_write_icc_profile(&c, reinterpret_cast<const JOCTET*>(kind.iccProfile.constData()),
            unsigned(kind.iccProfile.size()));
    // Four bytes a pixel is the widest case, so the buffer holds a row of any kind.
    std::vector<unsigned char> row(std::size_t(picture.width()) * 4);
    while (c.next_scanline < c.image_height) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(int(c.next_scanline)));
        for (int x = 0; x < picture.width(); ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            unsigned char* p = row.data() + std::size_t(x) * std::size_t(c.input_components);
            if (kind.colour == Colour::Grey) {
                p[0] = static_cast<unsigned char>(qGray(line[x]));
            } else if (fourChannels) {
                // Inverted CMYK: a decoder gets red back as p[0] * k / 255. For (100, 200, 50), k
                // is 200 and the samples are 127, 255, 63, 200; red returns as 99. Black has k = 0
                // and must not divide by it.
                const int k = std::max({ r, g, b });
                p[0] = static_cast<unsigned char>(k ? r * 255 / k : 0);
                p[1] = static_cast<unsigned char>(k ? g * 255 / k : 0);
                p[2] = static_cast<unsigned char>(k ? b * 255 / k : 0);
                p[3] = static_cast<unsigned char>(k);
            } else {
                p[0] = static_cast<unsigned char>(r);
                p[1] = static_cast<unsigned char>(g);
                p[2] = static_cast<unsigned char>(b);
            }
        }
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // Copied out first, as libjpeg allocated the buffer and the caller must free it.
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
    std::free(out);
    return bytes;
}

} // namespace fixtures
