// Embedded colour profiles: a tagged picture comes out in sRGB as lcms2 itself turns its stored
// numbers, read whole and by rows alike, before the filter; untagged and sRGB-tagged pictures keep
// their bytes; a profile that cannot be used is ignored with a note, and the file converts.

#include "convert/ResampleSettings.h"
#include "picture/ColourProfile.h"
#include "convert/ConvertPicture.h"
#include "picture/MatrixShaper.h"
#include "picture/PictureDecoder.h"
#include "picture/PictureRows.h"
#include "picture/WideShaper.h"
#include "resample/DrawResized.h"

#include "Fixtures.h"
#include "JpegEncoder.h"
#include "QtPrinters.h"
#include "TestSettings.h"
#include "TiffEncoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace thumbrix;
using namespace fixtures;
using Colour = JpegKind::Colour;
using Model = picture::ColourModel;

namespace {

struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

QByteArray saved(const Profile& profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile.get(), nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    EXPECT_TRUE(cmsSaveProfileToMem(profile.get(), bytes.data(), &size));
    return bytes;
}

// Adobe RGB (1998) as lcms2 makes it: its primaries, D65 white and gamma 563/256. Far from sRGB in
// its greens and its curve.
QByteArray adobeLike()
{
    const cmsCIExyY white { 0.3127, 0.3290, 1.0 };
    const cmsCIExyYTRIPLE primaries { { 0.64, 0.33, 1.0 }, { 0.21, 0.71, 1.0 }, { 0.15, 0.06, 1.0 } };
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = { curve, curve, curve };
    const Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return saved(profile);
}

// The same with tables of its own besides (an identity from its numbers to the PCS), which
// lcms2 takes over its curves and matrix.
QByteArray adobeLikeWithTables()
{
    const Profile profile(
        cmsOpenProfileFromMem(adobeLike().constData(), cmsUInt32Number(adobeLike().size())));
    cmsPipeline* tables = cmsPipelineAlloc(nullptr, 3, 3);
    cmsPipelineInsertStage(tables, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile.get(), cmsSigAToB0Tag, tables);
    cmsPipelineFree(tables);
    return saved(profile);
}

// sRGB's primaries with a straight line for a curve: the steepest way into sRGB's dark end.
QByteArray linearRgb()
{
    const cmsCIExyY white { 0.3127, 0.3290, 1.0 };
    const cmsCIExyYTRIPLE primaries { { 0.64, 0.33, 1.0 }, { 0.30, 0.60, 1.0 }, { 0.15, 0.06, 1.0 } };
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = { curve, curve, curve };
    const Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return saved(profile);
}

QByteArray greyGamma18()
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
    const Profile profile(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return saved(profile);
}

QByteArray builtInSrgb()
{
    return saved(Profile(cmsCreate_sRGBProfile()));
}

// The profiles of Debian's libgs-common: a printing press's CMYK, a maker's sRGB, a grey of sRGB's curve.
QByteArray packagedProfile(const char* name)
{
    const QByteArray bytes = readFile(QStringLiteral("/usr/share/color/icc/ghostscript/") + name);
    EXPECT_FALSE(bytes.isEmpty()) << name << " is missing: scripts/setup.sh installs it";
    return bytes;
}

// Full and saturated colours at the corners, every mix between.
QImage colourful(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / (w - 1), y * 255 / (h - 1), (x * 37 + y * 11) % 256));
    return image;
}

// The numbers a file stores, as its format's own library decodes them: 1, 3 or 4 a pixel (the
// inks as stored), with the lcms2 layout that reads them.
struct StoredNumbers {
    int width = 0, height = 0;
    std::vector<unsigned char> bytes;
    cmsUInt32Number layout = 0;
};

StoredNumbers jpegNumbers(const QByteArray& file)
{
    jpeg_decompress_struct c {};
    jpeg_error_mgr errors {};
    c.err = jpeg_std_error(&errors); // a test fixture: libjpeg's own exit on error will do
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(file.constData()), (unsigned long)file.size());
    jpeg_read_header(&c, TRUE);
    StoredNumbers n;
    if (c.jpeg_color_space == JCS_GRAYSCALE) {
        c.out_color_space = JCS_GRAYSCALE;
        n.layout = TYPE_GRAY_8;
    } else if (c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK) {
        c.out_color_space = JCS_CMYK;
        n.layout = TYPE_CMYK_8_REV; // Adobe's inverted inks
    } else {
        c.out_color_space = JCS_RGB;
        n.layout = TYPE_RGB_8;
    }
    jpeg_start_decompress(&c);
    n.width = int(c.output_width);
    n.height = int(c.output_height);
    const std::size_t stride = std::size_t(n.width) * std::size_t(c.output_components);
    n.bytes.resize(stride * std::size_t(n.height));
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = n.bytes.data() + stride * c.output_scanline;
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return n;
}

// lcms2's own transform of the stored numbers into sRGB, relative colorimetric.
QImage lcmsReference(const StoredNumbers& n, const QByteArray& icc)
{
    const Profile from(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
    const Profile srgb(cmsCreate_sRGBProfile());
    cmsHTRANSFORM t
        = cmsCreateTransform(from.get(), n.layout, srgb.get(), TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    EXPECT_NE(t, nullptr);
    std::vector<unsigned char> rgb(std::size_t(n.width) * std::size_t(n.height) * 3);
    cmsDoTransform(t, n.bytes.data(), rgb.data(), cmsUInt32Number(n.width * n.height));
    cmsDeleteTransform(t);
    QImage image(n.width, n.height, QImage::Format_RGB32);
    for (int y = 0; y < n.height; ++y)
        for (int x = 0; x < n.width; ++x) {
            const unsigned char* p = &rgb[(std::size_t(y) * std::size_t(n.width) + std::size_t(x)) * 3];
            image.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    return image;
}

QImage wholePicture(const QString& path)
{
    return picture::loadPicture(path, qRgb(255, 255, 255)).image;
}

// The picture as the row path reads it (top to bottom, as stored).
QImage rowsPicture(const QString& path)
{
    picture::PictureRows opened = picture::openPictureRows(path);
    if (!opened.rows)
        return {};
    const QSize size = opened.rows->storedSize();
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const int row = opened.rows->bottomUp() ? size.height() - 1 - y : y;
        if (!opened.rows->readRow(image.scanLine(row)))
            return {};
    }
    return image;
}

// The output file of one conversion by the averaging (rows) or the plain (whole) method.
ConversionResult converted(const QString& source, const QString& output, int commit, QSize size)
{
    Settings s = defaultSettings();
    s.commit = std::int16_t(commit);
    s.width = size.width();
    s.height = size.height();
    picture::PictureSurface loadPic, view;
    return convertFile(source, output, s, loadPic, view);
}

QImage jpegPicture(Colour colour)
{
    return colourful(63, 47).convertToFormat(
        colour == Colour::Grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
}

QByteArray jpegWith(Colour colour, const QByteArray& profile)
{
    JpegKind kind;
    kind.colour = colour;
    kind.iccProfile = profile;
    return encodeJpeg(jpegPicture(colour), kind);
}

// The inks of a TIFF's first page as libtiff reads them, 0 for none.
StoredNumbers tiffNumbers(const QByteArray& file)
{
    QTemporaryFile saved;
    EXPECT_TRUE(saved.open());
    saved.write(file);
    saved.flush();
    StoredNumbers n;
    n.layout = TYPE_CMYK_8;
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tif(
        TIFFOpen(QFile::encodeName(saved.fileName()), "r"), TIFFClose);
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    n.width = int(w);
    n.height = int(h);
    n.bytes.resize(std::size_t(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        EXPECT_EQ(TIFFReadScanline(tif.get(), n.bytes.data() + std::size_t(y) * w * 4, y), 1);
    return n;
}

QByteArray cmykTiffWith(const QByteArray& profile)
{
    std::mt19937 rng(113);
    return encodeTiff(41, 29, { PHOTOMETRIC_SEPARATED, 8, 4 }, rng, 0, profile);
}

void putLe(QByteArray& b, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A 24-bit BMP of the longest header, its profile behind the pixels, as Windows writes it.
QByteArray bmpWith(const QByteArray& profile)
{
    const QImage picture = colourful(41, 29);
    const int stride = (picture.width() * 3 + 3) / 4 * 4;
    QByteArray pixels(stride * picture.height(), '\0');
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, picture.height() - 1 - y);
            char* p = pixels.data() + y * stride + x * 3;
            p[0] = char(qBlue(c));
            p[1] = char(qGreen(c));
            p[2] = char(qRed(c));
        }
    QByteArray header(14 + 124, '\0');
    header[0] = 'B';
    header[1] = 'M';
    putLe(header, 2, std::uint32_t(header.size() + pixels.size() + profile.size()));
    putLe(header, 10, std::uint32_t(header.size()));
    putLe(header, 14, 124);
    putLe(header, 18, std::uint32_t(picture.width()));
    putLe(header, 22, std::uint32_t(picture.height()));
    putLe(header, 26, 1 | (24 << 16));
    putLe(header, 14 + 56, 0x4D424544); // 'MBED'
    putLe(header, 14 + 108, 4); // for pictures
    putLe(header, 14 + 112, std::uint32_t(124 + pixels.size()));
    putLe(header, 14 + 116, std::uint32_t(profile.size()));
    return header + pixels + profile;
}

StoredNumbers bmpNumbers(const QByteArray&)
{
    const QImage picture = colourful(41, 29).convertToFormat(QImage::Format_RGB888);
    StoredNumbers n { picture.width(), picture.height(), {}, TYPE_RGB_8 };
    for (int y = 0; y < picture.height(); ++y)
        n.bytes.insert(
            n.bytes.end(), picture.constScanLine(y), picture.constScanLine(y) + picture.width() * 3);
    return n;
}

// An icon of one PNG entry, which carries the profile, written by Qt's encoder.
QByteArray iconWith(const QByteArray& profile)
{
    QImage picture = colourful(48, 32);
    picture.setColorSpace(QColorSpace::fromIccProfile(profile));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return iconFile({ { 48, 32, 32, png } });
}

// The same picture as bmpWith's, as an icon's bitmap entry whose header embeds the profile
// behind its pixels and mask.
QByteArray iconDibWith(const QByteArray& profile)
{
    const QByteArray bmp = bmpWith(profile);
    const QImage picture = colourful(41, 29);
    const int stride = (picture.width() * 3 + 3) / 4 * 4;
    const QByteArray pixels = bmp.mid(14 + 124, stride * picture.height());
    const QByteArray mask(((picture.width() + 31) / 32) * 4 * picture.height(), '\0');
    QByteArray header = bmp.mid(14, 124);
    putLe(header, 8, std::uint32_t(2 * picture.height())); // colours and mask
    putLe(header, 112, std::uint32_t(124 + pixels.size() + mask.size()));
    return iconFile({ { 41, 29, 24, header + pixels + mask + profile } });
}

// An icon's pixels as Qt's reader gives them, before any profile.
StoredNumbers iconNumbers(const QByteArray& file)
{
    QImage picture = QImage::fromData(file).convertToFormat(QImage::Format_RGB888);
    StoredNumbers n { picture.width(), picture.height(), {}, TYPE_RGB_8 };
    for (int y = 0; y < picture.height(); ++y)
        n.bytes.insert(
            n.bytes.end(), picture.constScanLine(y), picture.constScanLine(y) + picture.width() * 3);
    return n;
}

// One tagged picture of each format: the file, and its format's own decoding of its numbers.
struct TaggedFile {
    const char* name;
    const char* extension;
    std::function<QByteArray()> file;
    std::function<StoredNumbers(const QByteArray&)> numbers;
    std::function<QByteArray()> profile;
    bool byRows = true; ///< whether the averaging method reads it row by row
};

const TaggedFile kTagged[] = {
    { "JPEG, Adobe-like RGB", "jpg", [] { return jpegWith(Colour::Rgb, adobeLike()); }, jpegNumbers,
        adobeLike },
    { "JPEG, RGB with tables", "jpg", [] { return jpegWith(Colour::Rgb, adobeLikeWithTables()); },
        jpegNumbers, adobeLikeWithTables },
    { "JPEG, grey of gamma 1.8", "jpg", [] { return jpegWith(Colour::Grey, greyGamma18()); }, jpegNumbers,
        greyGamma18 },
    { "JPEG, CMYK with a press profile", "jpg",
        [] { return jpegWith(Colour::Cmyk, packagedProfile("default_cmyk.icc")); }, jpegNumbers,
        [] { return packagedProfile("default_cmyk.icc"); } },
    { "JPEG, YCCK with a press profile", "jpg",
        [] { return jpegWith(Colour::Ycck, packagedProfile("default_cmyk.icc")); }, jpegNumbers,
        [] { return packagedProfile("default_cmyk.icc"); } },
    { "TIFF, CMYK with a press profile", "tif",
        [] { return cmykTiffWith(packagedProfile("default_cmyk.icc")); }, tiffNumbers,
        [] { return packagedProfile("default_cmyk.icc"); } },
    { "BMP, 24-bit with an Adobe-like profile", "bmp", [] { return bmpWith(adobeLike()); }, bmpNumbers,
        adobeLike },
    { "icon, PNG entry with an Adobe-like profile", "ico", [] { return iconWith(adobeLike()); }, iconNumbers,
        adobeLike, false },
    { "icon, bitmap entry with an Adobe-like profile", "ico", [] { return iconDibWith(adobeLike()); },
        bmpNumbers, adobeLike, false },
};

TEST(ColourProfile, TaggedPicturesComeOutAsLcmsTurnsThem)
{
    QTemporaryDir dir;
    for (const TaggedFile& f : kTagged) {
        SCOPED_TRACE(f.name);
        const QByteArray file = f.file();
        const QString path = dir.filePath(QStringLiteral("tagged.") + f.extension);
        ASSERT_TRUE(writeFile(path, file));
        const QImage expected = lcmsReference(f.numbers(file), f.profile());

        EXPECT_EQ(wholePicture(path), expected);
        if (f.byRows) {
            EXPECT_EQ(rowsPicture(path), expected);
        }

        // The colours are turned before the filter averages them.
        picture::PictureSurface loadPic, view;
        loadPic.setPicture(expected);
        Settings s = defaultSettings();
        s.commit = 1;
        s.width = 20;
        s.height = 15;
        ASSERT_TRUE(drawResized(targetSize(s), resampleMethod(s), s.rate, loadPic, view));
        const QString output = dir.filePath(QStringLiteral("tagged.bmp"));
        const ConversionResult result = converted(path, output, 1, QSize(20, 15));
        ASSERT_EQ(result.outcome, ConversionResult::Outcome::Converted) << result.error.toStdString();
        EXPECT_TRUE(result.note.isEmpty());
        EXPECT_EQ(wholePicture(output), view.image());
    }
}

struct TaggedJpeg {
    const char* name;
    Colour colour;
    QByteArray profile;
};

// The JPEG with the profile converts to the same bytes as the one without, by both methods, with
// a note where the profile cannot be used. Leaves tagged.jpg in the folder.
void expectSameBytesAsUntagged(const TaggedJpeg& c, const QTemporaryDir& dir, bool noted)
{
    SCOPED_TRACE(c.name);
    const QString untagged = dir.filePath("untagged.jpg"), tagged = dir.filePath("tagged.jpg");
    ASSERT_TRUE(writeFile(untagged, jpegWith(c.colour, {})));
    ASSERT_TRUE(writeFile(tagged, jpegWith(c.colour, c.profile)));
    for (int commit : { 0, 1 }) {
        SCOPED_TRACE(commit ? "averaging" : "plain");
        const ConversionResult a = converted(untagged, dir.filePath("untagged.bmp"), commit, QSize(40, 30));
        const ConversionResult b = converted(tagged, dir.filePath("tagged.bmp"), commit, QSize(40, 30));
        ASSERT_EQ(b.outcome, ConversionResult::Outcome::Converted) << b.error.toStdString();
        EXPECT_EQ(b.note.isEmpty(), !noted);
        EXPECT_EQ(readFile(b.output), readFile(a.output));
    }
}

TEST(ColourProfile, UntaggedAndSrgbPicturesKeepTheirBytes)
{
    const TaggedJpeg cases[] = {
        { "lcms2's own sRGB", Colour::Rgb, builtInSrgb() },
        { "a maker's sRGB", Colour::Rgb, packagedProfile("srgb.icc") },
        { "grey with sRGB's curve", Colour::Grey, packagedProfile("default_gray.icc") },
    };
    QTemporaryDir dir;
    for (const TaggedJpeg& c : cases)
        ASSERT_NO_FATAL_FAILURE(expectSameBytesAsUntagged(c, dir, false));
}

TEST(ColourProfile, UnusableProfileIsNotedAndTheFileConverts)
{
    const QByteArray adobe = adobeLike();
    const TaggedJpeg cases[] = {
        { "not a profile", Colour::Rgb, QByteArray("a profile it is not, whatever its marker says") },
        { "a profile cut short", Colour::Rgb, adobe.left(adobe.size() / 2) },
        { "a grey profile on RGB", Colour::Rgb, greyGamma18() },
        { "an RGB profile on grey", Colour::Grey, adobe },
        { "an RGB profile on CMYK", Colour::Cmyk, adobe },
    };
    QTemporaryDir dir;
    for (const TaggedJpeg& c : cases)
        ASSERT_NO_FATAL_FAILURE(expectSameBytesAsUntagged(c, dir, true));

    // The converter tells it beside the file and succeeds.
    ASSERT_TRUE(writeFile(dir.filePath("empty.ini"), {}));
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(THUMBRIX_CONVERT), { "--ini", "empty.ini", "tagged.jpg" });
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("tagged.jpg: its embedded colour profile"))) << err.toStdString();
}

TEST(MatrixShaper, SameBytesAsLcmsForEveryColour)
{
    const struct {
        const char* name;
        QByteArray profile;
    } profiles[] = {
        { "Adobe-like, made here", adobeLike() },
        { "Adobe RGB, packaged", packagedProfile("a98.icc") },
        { "ProPhoto-like, packaged (coefficients above 1)", packagedProfile("rommrgb.icc") },
        { "linear", linearRgb() },
    };
    const Profile srgb(cmsCreate_sRGBProfile());
    // Every red and green, every third blue; alpha a byte of its own.
    std::vector<unsigned char> colours;
    for (int b = 0; b < 256; b += 3)
        for (int g = 0; g < 256; ++g)
            for (int r = 0; r < 256; ++r)
                colours.insert(colours.end(),
                    { static_cast<unsigned char>(b), static_cast<unsigned char>(g),
                        static_cast<unsigned char>(r), static_cast<unsigned char>(r ^ g) });
    for (const auto& p : profiles) {
        SCOPED_TRACE(p.name);
        const Profile profile(
            cmsOpenProfileFromMem(p.profile.constData(), cmsUInt32Number(p.profile.size())));
        const auto fast = picture::matrixShaperConversion(profile.get(), srgb.get());
        ASSERT_NE(fast, nullptr);
        cmsHTRANSFORM t = cmsCreateTransform(profile.get(), TYPE_BGRA_8, srgb.get(), TYPE_BGRA_8,
            INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_COPY_ALPHA);
        std::vector<unsigned char> ours = colours, theirs(colours.size());
        cmsDoTransform(t, colours.data(), theirs.data(), cmsUInt32Number(colours.size() / 4));
        cmsDeleteTransform(t);
        // In rows of an odd width, and a last one shorter still.
        for (std::size_t at = 0; at < ours.size(); at += 511 * 4)
            fast->convertRow(ours.data() + at, int(std::min<std::size_t>(511, (ours.size() - at) / 4)));
        EXPECT_TRUE(ours == theirs);
    }

    // Tables of its own take the profile off this path (lcms2 follows them, not the matrix).
    const QByteArray tables = adobeLikeWithTables();
    const Profile profile(cmsOpenProfileFromMem(tables.constData(), cmsUInt32Number(tables.size())));
    EXPECT_EQ(picture::matrixShaperConversion(profile.get(), srgb.get()), nullptr);
}

// Adobe-like primaries with a curve of its own for each channel.
QByteArray curvesOfTheirOwn()
{
    const cmsCIExyY white { 0.3127, 0.3290, 1.0 };
    const cmsCIExyYTRIPLE primaries { { 0.64, 0.33, 1.0 }, { 0.21, 0.71, 1.0 }, { 0.15, 0.06, 1.0 } };
    cmsToneCurve* curves[3] = { cmsBuildGamma(nullptr, 2.2), cmsBuildGamma(nullptr, 1.8), cmsBuildGamma(nullptr, 2.4) };
    const Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    for (cmsToneCurve* curve : curves)
        cmsFreeToneCurve(curve);
    return saved(profile);
}

TEST(MatrixShaper, FastestLoopGivesThePortableBytesForEveryColour)
{
    if (!picture::WideShaper::usable())
        GTEST_SKIP() << "this processor has no AVX-512 VBMI, VBMI2 and VNNI: the portable loop is the only one";
    const struct {
        const char* name;
        QByteArray profile;
        bool wide; // whether the AVX-512 loop takes it
    } profiles[] = {
        { "Adobe-like, made here", adobeLike(), true },
        { "linear", linearRgb(), true },
        { "Adobe RGB, packaged", packagedProfile("a98.icc"), true },
        { "ProPhoto-like, packaged (a red coefficient above 2: two halves)", packagedProfile("rommrgb.icc"), true },
        { "esRGB, packaged", packagedProfile("esrgb.icc"), true },
        { "a curve for each channel", curvesOfTheirOwn(), false },
    };
    const Profile srgb(cmsCreate_sRGBProfile());
    for (const auto& p : profiles) {
        SCOPED_TRACE(p.name);
        const Profile profile(
            cmsOpenProfileFromMem(p.profile.constData(), cmsUInt32Number(p.profile.size())));
        EXPECT_EQ(picture::matrixShaperConversion(profile.get(), srgb.get(), picture::ShaperLoop::Wide) != nullptr,
            p.wide);
        const auto fastest = picture::matrixShaperConversion(profile.get(), srgb.get());
        const auto portable
            = picture::matrixShaperConversion(profile.get(), srgb.get(), picture::ShaperLoop::Portable);
        ASSERT_TRUE(fastest && portable);
        // A blue at a time: every red and green, alpha a byte of its own; in rows of each width
        // here in turn (the wide loop takes blocks of 32 pixels, 4 at a time, and leaves the rest
        // to the portable one), the last one shorter.
        const int widths[] = { 1021, 97, 32, 64, 7 };
        std::vector<unsigned char> ours(256 * 256 * 4), theirs;
        for (int b = 0; b < 256; ++b) {
            for (std::size_t i = 0; i < 256 * 256; ++i) {
                const auto r = static_cast<unsigned char>(i & 0xFF), g = static_cast<unsigned char>(i >> 8);
                ours[4 * i] = static_cast<unsigned char>(b);
                ours[4 * i + 1] = g;
                ours[4 * i + 2] = r;
                ours[4 * i + 3] = static_cast<unsigned char>(r ^ g ^ b);
            }
            theirs = ours;
            for (std::size_t at = 0, row = 0; at < ours.size(); ++row) {
                const int width = int(std::min<std::size_t>(std::size_t(widths[row % 5]), (ours.size() - at) / 4));
                fastest->convertRow(ours.data() + at, width);
                portable->convertRow(theirs.data() + at, width);
                at += std::size_t(width) * 4;
            }
            if (ours != theirs) {
                const auto at = std::size_t(std::mismatch(ours.begin(), ours.end(), theirs.begin()).first - ours.begin()) / 4;
                ADD_FAILURE() << "first at blue " << b << ", green " << (at >> 8) << ", red " << (at & 0xFF);
                break;
            }
        }
    }
}

// Rows of a given picture, as a reader with alpha hands them out.
class PictureRowsSource final : public picture::RowSource {
public:
    explicit PictureRowsSource(QImage picture)
        : picture_(std::move(picture))
    {
    }
    QSize storedSize() const override { return picture_.size(); }
    bool hasAlpha() const override { return true; }
    bool readRow(unsigned char* pixels) override
    {
        std::memcpy(pixels, picture_.constScanLine(next_++), std::size_t(picture_.width()) * 4);
        return true;
    }
    bool skipRow() override { return ++next_, true; }
    QString error() const override { return {}; }

private:
    QImage picture_;
    int next_ = 0;
};

TEST(ColourProfile, OneStepPerProfileSharedByThreadsKeepsAlpha)
{
    const QByteArray profile = adobeLike();
    QImage straight = colourful(64, 48).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < straight.height(); ++y)
        for (int x = 0; x < straight.width(); ++x)
            straight.setPixel(x, y, (straight.pixel(x, y) & 0xFFFFFF) | QRgb((x * 4 + y) % 256) << 24);

    StoredNumbers rgb { straight.width(), straight.height(), {}, TYPE_RGB_8 };
    for (int y = 0; y < straight.height(); ++y)
        for (int x = 0; x < straight.width(); ++x) {
            const QRgb p = straight.pixel(x, y);
            rgb.bytes.insert(rgb.bytes.end(),
                { static_cast<unsigned char>(qRed(p)), static_cast<unsigned char>(qGreen(p)),
                    static_cast<unsigned char>(qBlue(p)) });
        }
    QImage expected = lcmsReference(rgb, profile).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < straight.height(); ++y)
        for (int x = 0; x < straight.width(); ++x)
            expected.setPixel(x, y, (expected.pixel(x, y) & 0xFFFFFF) | (straight.pixel(x, y) & 0xFF000000));

    EXPECT_EQ(picture::colouredPicture(straight, picture::colourStepFor(profile, Model::Rgb)), expected);

    constexpr int kThreads = 8;
    std::vector<QImage> got(kThreads);
    std::vector<std::shared_ptr<const picture::ColourConversion>> conversions(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                const picture::ColourStep step = picture::colourStepFor(profile, Model::Rgb);
                conversions[std::size_t(t)] = step.conversion;
                auto rows = picture::colouredRows(std::make_unique<PictureRowsSource>(straight), step);
                QImage image(straight.size(), QImage::Format_ARGB32);
                for (int y = 0; y < image.height(); ++y)
                    rows->readRow(image.scanLine(y));
                got[std::size_t(t)] = image;
            });
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(conversions[std::size_t(t)], conversions[0]);
        EXPECT_EQ(got[std::size_t(t)], expected) << "thread " << t;
    }
}

} // namespace
