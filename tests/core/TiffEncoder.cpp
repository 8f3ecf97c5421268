/*
 * Makes TIFF files for tests, and the picture libtiff itself gives of a file. Each function works
 * through a file in a temporary directory of its own, as TIFFOpen takes a path; the directory goes
 * when the function returns. The two encoders set a page's tags first, then write its pixels, and
 * close the file before they read it back. encodeTiff draws its pixels from the caller's
 * generator, so the same state of it gives the same pixels again, whatever the orientation or
 * profile.
 */
#include "TiffEncoder.h"

#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

#include <cstring>
#include <vector>

namespace fixtures {

namespace {

// Random samples of `bits` each, row after row; alpha last when there is an extra sample, and the
// colours within it when they are associated with it.
std::vector<unsigned char> samples(int w, int h, int perPixel, const TiffKind& kind, std::mt19937& rng)
{
    // Rows start on a whole byte, so the bits are rounded up: 37 samples of 2 bits take 10 bytes.
    const std::size_t rowBytes = (std::size_t(w) * std::size_t(perPixel) * kind.bits + 7) / 8;
    std::vector<unsigned char> data(rowBytes * std::size_t(h));
    for (unsigned char& b : data)
        b = static_cast<unsigned char>(rng());
    // A sample of no stated meaning is taken for associated alpha, too.
    if ((kind.extra != EXTRASAMPLE_ASSOCALPHA && kind.extra != EXTRASAMPLE_UNSPECIFIED)
        || kind.separatePlanes)
        return data;
    // Premultiplied colour may not exceed its alpha, so each colour becomes its remainder by alpha
    // + 1: at alpha 99, 250 becomes 50, and at alpha 0 only 0 is left. The alpha itself, last in
    // the pixel, stays unchanged.
    for (std::size_t p = 0; p < std::size_t(w) * std::size_t(h); ++p) {
        if (kind.bits == 16) {
            auto* s = reinterpret_cast<std::uint16_t*>(data.data()) + p * std::size_t(perPixel);
            for (int c = 0; c + 1 < perPixel; ++c)
                s[c] = std::uint16_t(s[c] % (s[perPixel - 1] + 1u));
        } else {
            unsigned char* s = data.data() + p * std::size_t(perPixel);
            for (int c = 0; c + 1 < perPixel; ++c)
                s[c] = static_cast<unsigned char>(s[c] % (s[perPixel - 1] + 1u));
        }
    }
    return data;
}

} // namespace

QByteArray encodeTiff(
    int w, int h, const TiffKind& kind, std::mt19937& rng, int orientation, const QByteArray& iccProfile)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("fixture.tif"));
    // A test fixture: libtiff's own messages on standard error will do.
    TIFF* tif = TIFFOpen(path.constData(), kind.bigTiff ? "w8" : "w");
    // EXTRASAMPLE_UNSPECIFIED is 0, so only a negative value can mean that there is no extra
    // sample.
    const int perPixel = kind.colours + (kind.extra >= 0 ? 1 : 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, kind.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(perPixel));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, kind.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, kind.compression);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, kind.sampleFormat);
    TIFFSetField(
        tif, TIFFTAG_PLANARCONFIG, kind.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    // libtiff checks this count against the samples per pixel, which must be set by now.
    if (kind.extra >= 0) {
        const std::uint16_t type = std::uint16_t(kind.extra);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &type);
    }
    if (orientation)
        TIFFSetField(tif, TIFFTAG_ORIENTATION, std::uint16_t(orientation));
    if (!iccProfile.isEmpty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, std::uint32_t(iccProfile.size()), iccProfile.constData());
    if (kind.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB); // RGB in, YCbCr in the file
    std::vector<std::uint16_t> map[3];
    // libtiff copies 2^bits entries from each array, 16 for 4 bits, so the bits per sample must be
    // set before.
    if (kind.photometric == PHOTOMETRIC_PALETTE) {
        for (auto& m : map) {
            m.resize(std::size_t(1) << kind.bits);
            for (std::uint16_t& v : m)
                v = std::uint16_t(kind.eightBitColourMap ? rng() % 256 : rng());
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    const bool jpeg = kind.compression == COMPRESSION_JPEG;
    if (kind.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
    } else {
        // JPEG strips need whole blocks, hence 16 rows. Elsewhere 3 rows make many strips with a
        // short last one: 23 rows give 7 full strips and one of 2.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, jpeg ? 16u : 3u);
    }

    // Planes stored apart are made one by one, as pictures of one sample a pixel: 3 planes of 1
    // for RGB, not 1 plane of 3.
    const int planes = kind.separatePlanes ? perPixel : 1;
    const int inPlane = kind.separatePlanes ? 1 : perPixel;
    const std::size_t rowBytes = (std::size_t(w) * std::size_t(inPlane) * kind.bits + 7) / 8;
    for (int plane = 0; plane < planes; ++plane) {
        TiffKind planeKind = kind;
        std::vector<unsigned char> data = samples(w, h, inPlane, planeKind, rng);
        if (!kind.tiled) {
            for (int y = 0; y < h; ++y)
                TIFFWriteScanline(
                    tif, data.data() + std::size_t(y) * rowBytes, std::uint32_t(y), std::uint16_t(plane));
            continue;
        }
        // Sixteen samples fill whole bytes at any bit depth, so tiles can be cut out by bytes: 8 a
        // row for 4-bit palette pixels.
        const std::size_t tileRow = (16 * std::size_t(inPlane) * kind.bits) / 8;
        std::vector<unsigned char> tile(tileRow * 16);
        for (int ty = 0; ty < h; ty += 16)
            for (int tx = 0; tx < w; tx += 16) {
                // Edge tiles are written at full size too: zeros stand beyond the picture, in
                // place of the previous tile's bytes.
                std::fill(tile.begin(), tile.end(), 0);
                for (int y = 0; y < 16 && ty + y < h; ++y) {
                    // A row of 37 RGB pixels has 111 bytes. Its third tile starts at byte 96, so
                    // 15 bytes are copied, not 48, and the next row is not touched.
                    const std::size_t from = std::size_t(ty + y) * rowBytes + std::size_t(tx) * tileRow / 16;
                    std::memcpy(tile.data() + std::size_t(y) * tileRow, data.data() + from,
                        std::min(tileRow, rowBytes - std::size_t(tx) * tileRow / 16));
                }
                TIFFWriteTile(
                    tif, tile.data(), std::uint32_t(tx), std::uint32_t(ty), 0, std::uint16_t(plane));
            }
    }
    // Closing writes the directory, so the file is complete only after this.
    TIFFClose(tif);
    QFile file(dir.filePath("fixture.tif"));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray reducedCopiesTiff(const std::vector<QImage>& pages, bool asSubIfds, int orientation)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("pages.tif"));
    TIFF* tif = TIFFOpen(path.constData(), "w");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const QImage& page = pages[i];
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(page.width()));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(page.height()));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
        if (orientation != 0)
            TIFFSetField(tif, TIFFTAG_ORIENTATION, std::uint16_t(orientation));
        if (i > 0)
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        // libtiff makes the next directories written, as many as this tag counts, SubIFDs of this
        // page and fills in their offsets; the zeros only hold the places. Without pages the loop
        // does not run, so the subtraction cannot wrap.
        std::vector<std::uint64_t> subIfds(pages.size() - 1, 0);
        if (i == 0 && asSubIfds && !subIfds.empty())
            TIFFSetField(tif, TIFFTAG_SUBIFD, std::uint16_t(subIfds.size()), subIfds.data());
        std::vector<unsigned char> row(std::size_t(page.width()) * 3);
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QRgb c = page.pixel(x, y);
                row[std::size_t(x) * 3] = static_cast<unsigned char>(qRed(c));
                row[std::size_t(x) * 3 + 1] = static_cast<unsigned char>(qGreen(c));
                row[std::size_t(x) * 3 + 2] = static_cast<unsigned char>(qBlue(c));
            }
            TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
        }
        // Ends the page and starts an empty directory, which is why the tags are set anew for each
        // page.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage referenceTiff(const QByteArray& file)
{
    QTemporaryDir dir;
    {
        // The inner block closes the file, and so flushes it, before libtiff opens it by its path.
        QFile out(dir.filePath("reference.tif"));
        out.open(QIODevice::WriteOnly);
        out.write(file);
    }
    TIFFSetWarningHandler(nullptr); // "Assuming 8-bit colormap", which is what is meant
    TIFF* tif = TIFFOpen(QFile::encodeName(dir.filePath("reference.tif")).constData(), "r");
    if (!tif)
        return {};
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<std::uint32_t> raster(std::size_t(w) * h);
    // Without an orientation asked for, libtiff's raster would start at the bottom row.
    const bool read = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0);
    TIFFClose(tif);
    if (!read)
        return {};
    QImage picture(int(w), int(h), QImage::Format_RGB32);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t p = raster[std::size_t(y) * w + x];
            // Over white a premultiplied colour c becomes c + 255 - a: red 60 at alpha 100 gives
            // 215.
            const int a = int(TIFFGetA(p));
            picture.setPixel(int(x), int(y),
                qRgb(int(TIFFGetR(p)) + 255 - a, int(TIFFGetG(p)) + 255 - a, int(TIFFGetB(p)) + 255 - a));
        }
    return picture;
}

} // namespace fixtures
