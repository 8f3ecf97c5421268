/*
 * Decodes WebP, JPEG and icon bytes back into images and facts, and measures how far two images
 * lie apart. WebP and JPEG go through libwebp and libjpeg, while the icon path walks the directory
 * itself and hands its PNG entries to referencePng. A refused file comes back as an empty result,
 * not as an error, so a caller has to check for that before comparing pixels. No state is kept
 * between calls.
 */
#include "WrittenFormats.h"

#include "PngEncoder.h"

#include <QtEndian>

#include <cstdio>
#include <jpeglib.h>
#include <webp/decode.h>

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace fixtures {

QImage webpAsDecoded(const QByteArray& file)
{
    int w = 0, h = 0;
    std::uint8_t* bgra = WebPDecodeBGRA(
        reinterpret_cast<const std::uint8_t*>(file.constData()), std::size_t(file.size()), &w, &h);
    if (!bgra)
        return {};
    // On a little-endian machine ARGB32 lies in memory as B, G, R, A, the order libwebp wrote, so
    // rows copy without conversion.
    QImage picture(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        std::memcpy(picture.scanLine(y), bgra + std::size_t(y) * std::size_t(w) * 4, std::size_t(w) * 4);
    WebPFree(bgra);
    return picture;
}

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info)
{
    // The manager is JpegError's first member, so the library's err pointer is also a pointer to
    // the whole struct. libjpeg does not expect error_exit to return, hence the jump.
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

bool decompress(jpeg_decompress_struct& info, JpegError& error, const QByteArray& file, JpegFacts& facts)
{
    // A libjpeg error in any call below lands here a second time with 1. The structs belong to the
    // caller, so they outlive the jump.
    if (setjmp(error.jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(
        &info, reinterpret_cast<const unsigned char*>(file.constData()), (unsigned long)(file.size()));
    // APP0 is left out because JFIF uses it; markers must be requested before the header is read,
    // or marker_list stays null.
    for (int m = 1; m < 16; ++m)
        jpeg_save_markers(&info, JPEG_APP0 + m, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    facts.baseline = !info.progressive_mode && info.arith_code == FALSE;
    // Unequal factors give -1: 2 by 1 (4:2:2) is neither of the layouts told apart here.
    facts.lumaSampling = info.comp_info[0].h_samp_factor == info.comp_info[0].v_samp_factor
        ? info.comp_info[0].h_samp_factor
        : -1;
    facts.appOtherThanJfif = info.marker_list != nullptr;
    facts.components = info.num_components;
    // Set after the header, which fills in a default, and before decompression starts, which fixes
    // it. BGRX matches RGB32 in little-endian memory.
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    facts.picture = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = facts.picture.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

std::uint32_t le32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<std::uint32_t>(b.constData() + at);
}

std::uint16_t le16(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<std::uint16_t>(b.constData() + at);
}

} // namespace

JpegFacts jpegAsDecoded(const QByteArray& file)
{
    jpeg_decompress_struct info {};
    JpegError error {};
    // The error manager has to be in place before jpeg_create_decompress, which can already report
    // through it.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    JpegFacts facts;
    // A failure halfway may leave some facts filled in, so all are reset.
    if (!decompress(info, error, file, facts))
        facts = {};
    jpeg_destroy_decompress(&info);
    return facts;
}

std::vector<IconPicture> iconAsRead(const QByteArray& file)
{
    if (file.size() < 6 || le16(file, 0) != 0 || le16(file, 2) != 1)
        return {};
    const int count = le16(file, 4);
    std::vector<IconPicture> pictures;
    // Picture data must begin right after the directory: with two entries, at 6 + 32 = 38.
    qsizetype expectedOffset = 6 + 16 * qsizetype(count);
    for (int i = 0; i < count; ++i) {
        const qsizetype at = 6 + 16 * qsizetype(i);
        IconPicture p;
        p.directoryWidth = std::uint8_t(file[at]) ? std::uint8_t(file[at]) : 256;
        p.directoryHeight = std::uint8_t(file[at + 1]) ? std::uint8_t(file[at + 1]) : 256;
        p.bitCount = le16(file, at + 6);
        const qsizetype length = le32(file, at + 8), offset = le32(file, at + 12);
        // Each picture must start exactly where the one before ended; one bad entry rejects the
        // whole file.
        if (offset != expectedOffset || offset + length > file.size() || le16(file, at + 4) != 1)
            return {};
        expectedOffset = offset + length;
        const QByteArray data = file.mid(offset, length);
        p.png = data.startsWith("\x89PNG");
        if (p.png) {
            p.picture = referencePng(data);
        } else {
            // The bitmap header counts colour rows and mask rows together, so its height is twice
            // the picture's.
            const int w = int(le32(data, 4)), h = int(le32(data, 8)) / 2;
            // Mask rows hold one bit per pixel, padded to four bytes: 16 pixels take 4 bytes, 48
            // take 8. A 16 by 16 picture thus needs 40 + 1024 + 64 = 1128 bytes.
            const int maskStride = (w + 31) / 32 * 4;
            if (le32(data, 0) != 40 || le16(data, 14) != 32
                || data.size() != 40 + qsizetype(w) * h * 4 + qsizetype(maskStride) * h)
                return {};
            p.picture = QImage(w, h, QImage::Format_ARGB32);
            p.maskMatchesAlpha = true;
            for (int y = 0; y < h; ++y) {
                // Rows are stored bottom up, so the first in the file becomes the last of the
                // image.
                std::memcpy(p.picture.scanLine(h - 1 - y), data.constData() + 40 + qsizetype(y) * w * 4,
                    std::size_t(w) * 4);
                const char* mask = data.constData() + 40 + qsizetype(w) * h * 4 + qsizetype(y) * maskStride;
                for (int x = 0; x < w; ++x) {
                    // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
                    const bool set = (std::uint8_t(mask[x / 8]) >> (7 - x % 8)) & 1;
                    if (set != (qAlpha(p.picture.pixel(x, h - 1 - y)) < 128))
                        p.maskMatchesAlpha = false;
                }
            }
        }
        if (p.picture.width() != p.directoryWidth || p.picture.height() != p.directoryHeight)
            return {};
        pictures.push_back(p);
    }
    // Bytes left over after the last picture also reject the file.
    if (expectedOffset != file.size())
        return {};
    return pictures;
}

QImage overWhite(const QImage& picture)
{
    QImage flat(picture.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            const int a = qAlpha(p);
            // Adding 127 rounds to the nearest value: black at alpha 128 gives 32512 / 255 = 127.
            const auto over = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            flat.setPixel(x, y, qRgb(over(qRed(p)), over(qGreen(p)), over(qBlue(p))));
        }
    return flat;
}

double psnr(const QImage& a, const QImage& b)
{
    double squares = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : { qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q) })
                squares += double(d) * d;
        }
    const double mse = squares / (3.0 * a.width() * a.height());
    // Equal pictures would divide by zero, so they score 99. A difference of 1 in every channel
    // gives about 48.1 dB.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

int largestDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d :
                { qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q) })
                most = std::max(most, std::abs(d));
        }
    return most;
}

int largestColourDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Colours count even where a pixel is fully transparent.
            most = std::max({ most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)) });
        }
    return most;
}

} // namespace fixtures
