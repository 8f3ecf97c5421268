#include "TiffReader.h"

#include "CannotRead.h"
#include "ExifOrientation.h"

#include <QCoreApplication>

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace thumbrix::picture {

namespace {

// What libtiff's callbacks reach: the device, and what went wrong, for the reason in words.
// libtiff reports through these and returns; nothing here may throw into its C frames.
struct Device {
    QIODevice* file = nullptr;
    qint64 base = 0; // where the TIFF file begins on the device
    bool readFailed = false; // the device gave an error
    bool cutShort = false; // the device ended before what libtiff asked for
    char message[512] {};
};

tmsize_t readProc(thandle_t handle, void* data, tmsize_t size)
{
    auto* d = static_cast<Device*>(handle);
    const qint64 got = d->file->read(static_cast<char*>(data), qint64(size));
    if (got < 0) {
        d->readFailed = true;
        return -1;
    }
    if (got < qint64(size))
        d->cutShort = true;
    return tmsize_t(got);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* d = static_cast<Device*>(handle);
    const qint64 size = d->file->size();
    qint64 target = qint64(offset);
    if (whence == SEEK_CUR)
        target += d->file->pos();
    else if (whence == SEEK_END)
        target += size;
    else
        target += d->base;
    // Beyond the end there is nothing to read (and a buffer would warn of the seek).
    if (target > size)
        d->cutShort = true;
    if (target < d->base || target > size || !d->file->seek(target))
        return toff_t(-1);
    return toff_t(target - d->base);
}

int closeProc(thandle_t)
{
    return 0;
}

toff_t sizeProc(thandle_t handle)
{
    auto* d = static_cast<Device*>(handle);
    return toff_t(d->file->size() - d->base);
}

int mapProc(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}

void unmapProc(thandle_t, tdata_t, toff_t) { }

// The first error of a step is its cause; the rest follow from it. (libtiff also reports some
// faults it passes over as errors: each step forgets those of the steps before it.)
int onError(TIFF*, void* user, const char*, const char* format, va_list arguments)
{
    auto* d = static_cast<Device*>(user);
    if (d->message[0] == '\0')
        std::vsnprintf(d->message, sizeof d->message, format, arguments);
    return 1;
}

// Warnings (an unknown tag, an odd but readable field) go nowhere: the picture is readable.
int onWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct CloseTiff {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct FreeOptions {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// How the first page stores its pixels, as far as the rows are made here.
enum class Kind { Grey, Palette, Rgb, Cmyk, Whole };
enum class Alpha { None, Straight, Premultiplied };

struct Layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 1;
    std::uint16_t samples = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    bool tiled = false;
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    Kind kind = Kind::Whole;
    Alpha alpha = Alpha::None;
    int alphaSample = 0;
    std::array<std::array<unsigned char, 3>, 256> palette {}; // blue, green, red
};

// libtiff's RGBA interface reduces 16-bit samples so.
inline unsigned char from16(const unsigned char* samples, int index)
{
    std::uint16_t v;
    std::memcpy(&v, samples + 2 * index, 2);
    return static_cast<unsigned char>((v + 128) / 257);
}

// The index or grey level of pixel x of a row of 1-, 2- or 4-bit samples, most significant first.
inline unsigned packed(const unsigned char* row, std::uint32_t x, int bits)
{
    const std::uint32_t bit = x * std::uint32_t(bits);
    return (row[bit >> 3] >> (8 - bits - int(bit & 7))) & ((1u << bits) - 1);
}

// One stored row of `width` pixels into blue, green, red and alpha (straight), as libtiff's RGBA
// interface would colour it; a row of inks into its four inks.
void convertRow(const Layout& l, const unsigned char* in, unsigned char* out, std::uint32_t width)
{
    const int s = l.samples;
    for (std::uint32_t x = 0; x < width; ++x, out += 4) {
        unsigned char a = 255;
        switch (l.kind) {
        case Kind::Grey: {
            unsigned v;
            if (l.bits == 16) {
                // Grey keeps the high byte of each sample, as libtiff's RGBA interface has it.
                std::uint16_t g;
                std::memcpy(&g, in + 2 * x * std::uint32_t(s), 2);
                v = g >> 8;
                if (l.alpha != Alpha::None)
                    a = from16(in, int(x) * s + l.alphaSample);
            } else if (l.bits == 8) {
                v = in[x * std::uint32_t(s)];
                if (l.alpha != Alpha::None)
                    a = in[x * std::uint32_t(s) + std::uint32_t(l.alphaSample)];
            } else {
                const unsigned range = (1u << l.bits) - 1;
                v = packed(in, x, l.bits) * 255 / range;
            }
            if (l.photometric == PHOTOMETRIC_MINISWHITE)
                v = 255 - v;
            out[0] = out[1] = out[2] = static_cast<unsigned char>(v);
            break;
        }
        case Kind::Palette: {
            const auto& c = l.palette[l.bits == 8 ? in[x] : packed(in, x, l.bits)];
            out[0] = c[0];
            out[1] = c[1];
            out[2] = c[2];
            break;
        }
        case Kind::Rgb:
            if (l.bits == 16) {
                out[2] = from16(in, int(x) * s);
                out[1] = from16(in, int(x) * s + 1);
                out[0] = from16(in, int(x) * s + 2);
                if (l.alpha != Alpha::None)
                    a = from16(in, int(x) * s + l.alphaSample);
            } else {
                const unsigned char* p = in + x * std::uint32_t(s);
                out[2] = p[0];
                out[1] = p[1];
                out[0] = p[2];
                if (l.alpha != Alpha::None)
                    a = p[l.alphaSample];
            }
            break;
        case Kind::Cmyk: {
            // The inks as stored; the colour step turns them into RGB, by the page's profile.
            const unsigned char* p = in + x * std::uint32_t(s);
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
            a = p[3];
            break;
        }
        case Kind::Whole:
            break;
        }
        if (l.alpha == Alpha::Premultiplied) {
            for (int c = 0; c < 3; ++c)
                out[c]
                    = a == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (out[c] * 255u + a / 2u) / a));
        }
        out[3] = a;
    }
}

// Whether the extra samples hold alpha, and of which kind, as libtiff's RGBA interface judges it;
// none when the pixel has no sample for it, whatever the tags say.
Alpha alphaOf(TIFF* tif, const Layout& l)
{
    if (l.samples <= l.alphaSample)
        return Alpha::None;
    std::uint16_t count = 0;
    std::uint16_t* types = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &count, &types);
    if (count >= 1 && types) {
        if (types[0] == EXTRASAMPLE_ASSOCALPHA)
            return Alpha::Premultiplied;
        if (types[0] == EXTRASAMPLE_UNASSALPHA)
            return Alpha::Straight;
        if (types[0] == EXTRASAMPLE_UNSPECIFIED && l.samples > 3)
            return Alpha::Premultiplied;
    }
    if (count == 0 && l.samples == 4 && l.photometric == PHOTOMETRIC_RGB)
        return Alpha::Premultiplied;
    return Alpha::None;
}

// Which pages are made into rows here; the rest go to libtiff's RGBA interface, whole.
Kind kindOf(TIFF* tif, Layout& l)
{
    std::uint16_t planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT, compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if ((planar != PLANARCONFIG_CONTIG && l.samples > 1) || format != SAMPLEFORMAT_UINT)
        return Kind::Whole;
    const bool lowBits = l.bits == 1 || l.bits == 2 || l.bits == 4;
    switch (l.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        if (l.bits == 8 || l.bits == 16 || (lowBits && l.samples == 1))
            return Kind::Grey;
        return Kind::Whole;
    case PHOTOMETRIC_PALETTE: {
        std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if ((l.bits != 8 && !lowBits) || l.samples != 1 || !TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b))
            return Kind::Whole;
        const int n = 1 << l.bits;
        // A map whose entries all lie below 256 was written with 8 bits, as libtiff takes it.
        const bool eightBit = std::all_of(r, r + n, [](std::uint16_t v) { return v < 256; })
            && std::all_of(g, g + n, [](std::uint16_t v) { return v < 256; })
            && std::all_of(b, b + n, [](std::uint16_t v) { return v < 256; });
        const int shift = eightBit ? 0 : 8;
        for (int i = 0; i < n; ++i)
            l.palette[std::size_t(i)] = { static_cast<unsigned char>(b[i] >> shift),
                static_cast<unsigned char>(g[i] >> shift), static_cast<unsigned char>(r[i] >> shift) };
        return Kind::Palette;
    }
    case PHOTOMETRIC_YCBCR:
        // The JPEG codec turns its YCbCr into RGB itself, as libtiff's RGBA interface has it do.
        if (compression != COMPRESSION_JPEG || l.bits != 8 || l.samples != 3)
            return Kind::Whole;
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        l.photometric = PHOTOMETRIC_RGB;
        return Kind::Rgb;
    case PHOTOMETRIC_RGB:
        return l.samples >= 3 && (l.bits == 8 || l.bits == 16) ? Kind::Rgb : Kind::Whole;
    case PHOTOMETRIC_SEPARATED: {
        std::uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
        return inks == INKSET_CMYK && l.samples >= 4 && l.bits == 8 ? Kind::Cmyk : Kind::Whole;
    }
    default:
        return Kind::Whole;
    }
}

// The file, its first page and how that page is laid out, at a fixed address for the callbacks.
struct TiffFile {
    Device device;
    std::unique_ptr<TIFF, CloseTiff> tif;
    Layout layout;
};

constexpr const char* kTiffName = "picture";

// Why libtiff gave up, in words. (Its messages do not tell a shortage of memory from a damaged
// count apart: both are told as its message.)
QString failure(const Device& d)
{
    if (d.readFailed)
        return cannotRead(*d.file);
    if (d.cutShort)
        return QCoreApplication::translate("picture", "the TIFF file is cut short");
    // libtiff's messages begin with the name the file was opened by.
    QString message = QString::fromLocal8Bit(d.message);
    if (message.startsWith(QLatin1String(kTiffName) + QStringLiteral(": ")))
        message.remove(0, qsizetype(std::strlen(kTiffName)) + 2);
    return QCoreApplication::translate("picture", "the TIFF file is damaged (%1)").arg(message);
}

// The rows of a page that is made into rows here: strip by strip, or a band of tiles at a time.
class TiffRows final : public RowSource {
public:
    explicit TiffRows(std::unique_ptr<TiffFile> file)
        : file_(std::move(file))
    {
        TIFF* tif = file_->tif.get();
        const Layout& l = file_->layout;
        if (l.tiled) {
            tilesAcross_ = (l.width + l.tileWidth - 1) / l.tileWidth;
            tileBytes_ = std::size_t(TIFFTileSize(tif));
            tileRowBytes_ = std::size_t(TIFFTileRowSize(tif));
        }
    }

    QSize storedSize() const override { return QSize(int(file_->layout.width), int(file_->layout.height)); }
    bool hasAlpha() const override { return file_->layout.alpha != Alpha::None; }

    bool readRow(unsigned char* pixels) override
    {
        if (!error_.isEmpty() || row_ >= file_->layout.height)
            return false;
        // Taken at the first row, not when the rows are opened: a header may only be judged.
        if (raw_.empty())
            raw_.resize(file_->layout.tiled ? tileBytes_ * tilesAcross_
                                            : std::size_t(TIFFScanlineSize(file_->tif.get())));
        if (!(file_->layout.tiled ? readTiledRow(pixels) : readStripRow(pixels))) {
            error_ = failure(file_->device);
            return false;
        }
        ++row_;
        return true;
    }
    // Decoded all the same: compressed strips and tiles are read from their start.
    bool skipRow() override
    {
        scratch_.resize(std::size_t(file_->layout.width) * 4);
        return readRow(scratch_.data());
    }
    QString error() const override { return error_; }

private:
    bool readStripRow(unsigned char* pixels)
    {
        file_->device.message[0] = '\0';
        if (TIFFReadScanline(file_->tif.get(), raw_.data(), row_, 0) < 0)
            return false;
        convertRow(file_->layout, raw_.data(), pixels, file_->layout.width);
        return true;
    }

    bool readTiledRow(unsigned char* pixels)
    {
        const Layout& l = file_->layout;
        if (row_ % l.tileHeight == 0) {
            file_->device.message[0] = '\0';
            for (std::uint32_t t = 0; t < tilesAcross_; ++t) {
                if (TIFFReadTile(file_->tif.get(), raw_.data() + t * tileBytes_, t * l.tileWidth, row_, 0, 0)
                    < 0)
                    return false;
            }
        }
        const std::size_t within = std::size_t(row_ % l.tileHeight) * tileRowBytes_;
        for (std::uint32_t t = 0; t < tilesAcross_; ++t) {
            const std::uint32_t x = t * l.tileWidth;
            convertRow(l, raw_.data() + t * tileBytes_ + within, pixels + std::size_t(x) * 4,
                std::min(l.tileWidth, l.width - x));
        }
        return true;
    }

    std::unique_ptr<TiffFile> file_;
    std::uint32_t row_ = 0;
    std::uint32_t tilesAcross_ = 0;
    std::size_t tileBytes_ = 0;
    std::size_t tileRowBytes_ = 0;
    std::vector<unsigned char> raw_;
    std::vector<unsigned char> scratch_;
    QString error_;
};

// Which page of the file: one in the chain of pages, or a SubIFD of the first.
struct TiffPage {
    int directory = 0;
    std::uint64_t subIfd = 0; ///< its offset; 0 for a page of the chain
};

// How many reduced copies of the first page are looked for, at most: a pyramid has about a dozen.
constexpr int kMostReducedPages = 32;

void openClient(TiffFile& f, QIODevice& file, qint64 base)
{
    Device& d = f.device;
    d.file = &file;
    d.base = base;
    const std::unique_ptr<TIFFOpenOptions, FreeOptions> options(TIFFOpenOptionsAlloc());
    if (!options)
        throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onError, &d);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onWarning, &d);
    // libtiff reads the header from where the device stands.
    if (file.pos() != base && !file.seek(base)) {
        d.readFailed = true;
        return;
    }
    // "m": no mapping; the device is read through the callbacks alone.
    f.tif.reset(TIFFClientOpenExt(kTiffName, "rm", &d, readProc, writeProc, seekProc, closeProc, sizeProc,
        mapProc, unmapProc, options.get()));
}

bool isReducedImage(TIFF* tif)
{
    std::uint32_t type = 0;
    return TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &type) && (type & FILETYPE_REDUCEDIMAGE);
}

// The reduced-resolution copies of the first page: its SubIFDs marked so, and the pages that follow
// it marked so, up to the next page of its own. Looked for on a handle of their own, so that the
// first page's stays as it was set up.
std::vector<TiffPage> reducedPages(QIODevice& file, qint64 base)
{
    TiffFile scan;
    openClient(scan, file, base);
    TIFF* tif = scan.tif.get();
    std::vector<TiffPage> pages;
    if (!tif)
        return pages;
    std::uint16_t count = 0;
    std::uint64_t* offsets = nullptr;
    std::vector<std::uint64_t> subIfds;
    if (TIFFGetField(tif, TIFFTAG_SUBIFD, &count, &offsets) && offsets)
        subIfds.assign(offsets, offsets + std::min<int>(count, kMostReducedPages));
    for (int n = 1; n <= kMostReducedPages && TIFFReadDirectory(tif) && isReducedImage(tif); ++n)
        pages.push_back({ n, 0 });
    for (const std::uint64_t offset : subIfds) {
        if (TIFFSetSubDirectory(tif, offset) && isReducedImage(tif))
            pages.push_back({ 0, offset });
    }
    return pages;
}

// Of the page's proportions, but for the rounding of its sides.
bool sameProportions(QSize copy, QSize page)
{
    const std::int64_t across = std::int64_t(copy.width()) * page.height();
    const std::int64_t down = std::int64_t(copy.height()) * page.width();
    return std::abs(across - down) <= std::max(page.width(), page.height());
}

class TiffReader final : public PictureReader {
public:
    explicit TiffReader(QIODevice& file)
        : TiffReader(file, file.pos(), {})
    {
    }

    TiffReader(QIODevice& file, qint64 base, TiffPage page)
        : file_(std::make_unique<TiffFile>())
    {
        Device& d = file_->device;
        openClient(*file_, file, base);
        if (!file_->tif) {
            error_ = failure(d);
            return;
        }
        if (page.subIfd ? !TIFFSetSubDirectory(file_->tif.get(), page.subIfd)
                        : page.directory > 0 && !TIFFSetDirectory(file_->tif.get(), tdir_t(page.directory))) {
            error_ = failure(d);
            return;
        }
        d.message[0] = '\0';
        TIFF* tif = file_->tif.get();
        Layout& l = file_->layout;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
        TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &l.orientation);
        if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
            l.photometric = PHOTOMETRIC_MINISWHITE; // as libtiff's RGBA interface takes a page without it
        size_ = QSize(
            int(std::min<std::uint32_t>(l.width, INT_MAX)), int(std::min<std::uint32_t>(l.height, INT_MAX)));
        turn_ = orientationTransformation(l.orientation);
        if (l.width == 0 || l.height == 0) {
            error_ = QCoreApplication::translate("picture", "the TIFF file's first page has no pixels");
            return;
        }
        l.tiled = TIFFIsTiled(tif);
        if (l.tiled) {
            TIFFGetField(tif, TIFFTAG_TILEWIDTH, &l.tileWidth);
            TIFFGetField(tif, TIFFTAG_TILELENGTH, &l.tileHeight);
        }
        l.kind = kindOf(tif, l);
        l.alphaSample = l.kind == Kind::Grey ? 1 : 3;
        if (l.kind == Kind::Grey || l.kind == Kind::Rgb)
            l.alpha = alphaOf(tif, l);
        // The rows are made here only where libtiff's rows hold every sample they are read for;
        // libtiff's RGBA interface judges any other page (and says what is wrong with it).
        const std::int64_t pixelsARow = l.tiled ? l.tileWidth : l.width;
        const std::int64_t needed = (pixelsARow * l.samples * l.bits + 7) / 8;
        const std::int64_t held
            = l.tiled ? std::int64_t(TIFFTileRowSize64(tif)) : std::int64_t(TIFFScanlineSize64(tif));
        if ((l.tiled && (l.tileWidth == 0 || l.tileHeight == 0)) || held < needed)
            l.kind = Kind::Whole;
        model_ = l.kind == Kind::Cmyk ? ColourModel::Cmyk
            : l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE
            ? ColourModel::Grey
            : ColourModel::Rgb;
        // A page of inks that libtiff's RGBA interface reads comes out as RGB by its own simple
        // rule, which the page's CMYK profile does not describe.
        std::uint32_t length = 0;
        void* profile = nullptr;
        if ((l.kind == Kind::Cmyk || l.photometric != PHOTOMETRIC_SEPARATED)
            && TIFFGetField(tif, TIFFTAG_ICCPROFILE, &length, &profile) && profile)
            profile_ = QByteArray(static_cast<const char*>(profile), qsizetype(length));
        memory_ = memoryOf(tif, l);
    }

    QSize storedSize() const override { return size_; }
    QImageIOHandler::Transformations transformation() const override { return turn_; }
    QByteArray iccProfile() const override { return profile_; }
    ColourModel colourModel() const override { return model_; }

    std::unique_ptr<RowSource> takeRows() override
    {
        if (!file_ || !error_.isEmpty() || file_->layout.kind == Kind::Whole)
            return nullptr;
        return std::make_unique<TiffRows>(std::move(file_));
    }

    std::int64_t workingMemory() const override { return memory_; }

    QImage readWhole() override
    {
        if (!file_ || !error_.isEmpty())
            return {};
        return file_->layout.kind == Kind::Whole ? readThroughRgba() : readByRows();
    }

    // The smallest reduced-resolution copy that holds `need`, turned and coloured as the page is.
    QSize reducedSize(QSize need) override
    {
        if (!file_ || !error_.isEmpty())
            return {};
        QIODevice& file = *file_->device.file;
        const qint64 base = file_->device.base;
        for (const TiffPage& page : reducedPages(file, base)) {
            auto copy = std::make_unique<TiffReader>(file, base, page);
            const QSize size = copy->size_;
            if (copy->error_.isEmpty() && size.width() >= need.width() && size.height() >= need.height()
                && std::int64_t(size.width()) * size.height() < std::int64_t(size_.width()) * size_.height()
                && sameProportions(size, size_) && copy->turn_ == turn_ && copy->model_ == model_
                && (!copy_ || size.width() < copy_->size_.width()))
                copy_ = std::move(copy);
        }
        return copy_ ? copy_->size_ : QSize();
    }

    // A copy without a profile of its own is in the page's colours.
    QImage readReduced() override
    {
        if (!copy_)
            return {};
        QImage image = copy_->readWhole();
        error_ = copy_->error_;
        if (!copy_->profile_.isEmpty())
            profile_ = copy_->profile_;
        return image;
    }

    QString error() const override { return error_; }

private:
    static std::int64_t memoryOf(TIFF* tif, const Layout& l)
    {
        // The raw (compressed) data of a strip or tile is held whole while it is decoded.
        std::int64_t raw = 0;
        const std::uint32_t pieces = TIFFNumberOfStrips(tif);
        for (std::uint32_t i = 0; i < pieces && i < 100000; ++i)
            raw = std::max<std::int64_t>(raw, std::int64_t(TIFFGetStrileByteCount(tif, i)));
        const std::int64_t decoded = l.tiled ? std::int64_t(TIFFTileSize64(tif))
                * ((l.width + l.tileWidth - 1) / std::max<std::uint32_t>(l.tileWidth, 1))
                                             : std::int64_t(TIFFScanlineSize64(tif)) * 2;
        // A JPEG codec's row buffers besides.
        return raw + decoded + std::int64_t(l.width) * 64 + 256 * 1024;
    }

    // The same rows as takeRows() gives, into one picture.
    QImage readByRows()
    {
        const bool alpha = file_->layout.alpha != Alpha::None;
        TiffRows rows(std::move(file_));
        const QSize size = rows.storedSize();
        QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image.isNull())
            throw std::bad_alloc();
        for (int y = 0; y < size.height(); ++y) {
            if (!rows.readRow(image.scanLine(y))) {
                error_ = rows.error();
                return {};
            }
        }
        return image;
    }

    // Any other kind, by libtiff's RGBA interface: premultiplied RGBA, which becomes straight.
    QImage readThroughRgba()
    {
        TIFF* tif = file_->tif.get();
        const Layout& l = file_->layout;
        char why[1024] = "";
        file_->device.message[0] = '\0';
        if (!TIFFRGBAImageOK(tif, why)) {
            error_ = file_->device.message[0] != '\0'
                ? failure(file_->device)
                : QCoreApplication::translate(
                    "picture", "the TIFF file is of a kind that cannot be read (%1)")
                      .arg(QString::fromLocal8Bit(why));
            return {};
        }
        QImage image(int(l.width), int(l.height), QImage::Format_ARGB32);
        if (image.isNull())
            throw std::bad_alloc();
        // In the stored order: the page's own orientation asked for means no flip.
        if (!TIFFReadRGBAImageOriented(
                tif, l.width, l.height, reinterpret_cast<std::uint32_t*>(image.bits()), l.orientation, 0)) {
            error_ = failure(file_->device);
            return {};
        }
        bool opaque = true;
        for (int y = 0; y < image.height(); ++y) {
            unsigned char* p = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x, p += 4) {
                std::swap(p[0], p[2]); // red first as libtiff packs it; blue first as ours
                const unsigned a = p[3];
                if (a == 255)
                    continue;
                opaque = false;
                for (int c = 0; c < 3; ++c)
                    p[c]
                        = a == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (p[c] * 255u + a / 2u) / a));
            }
        }
        if (opaque)
            image.reinterpretAsFormat(QImage::Format_RGB32);
        return image;
    }

    std::unique_ptr<TiffFile> file_;
    std::unique_ptr<TiffReader> copy_; ///< the reduced copy reducedSize chose
    QSize size_;
    QImageIOHandler::Transformations turn_;
    std::int64_t memory_ = 0;
    QByteArray profile_;
    ColourModel model_ = ColourModel::Rgb;
    QString error_;
};

} // namespace

bool isTiff(const QByteArray& head)
{
    return head.startsWith(QByteArrayView("II*\0", 4)) || head.startsWith(QByteArrayView("MM\0*", 4))
        || head.startsWith(QByteArrayView("II+\0", 4)) || head.startsWith(QByteArrayView("MM\0+", 4));
}

std::unique_ptr<PictureReader> openTiff(QIODevice& file)
{
    return std::make_unique<TiffReader>(file);
}

} // namespace thumbrix::picture
