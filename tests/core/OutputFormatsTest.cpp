#include "PngEncoder.h"
#include "TestSettings.h"
#include "WrittenFormats.h"
#include "convert/ConvertPicture.h"
#include "convert/ResizeKeepingAlpha.h"
#include "picture/BmpWriter.h"
#include "picture/IcoWriter.h"
#include "picture/JpegWriter.h"
#include "picture/OutputFormat.h"
#include "picture/PictureChannels.h"
#include "picture/PictureDecoder.h"
#include "picture/PngWriter.h"
#include "picture/WebpWriter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <random>

using namespace thumbrix;
using namespace fixtures;
using picture::OutputFormat;

namespace {

// Smooth colours with a little noise, as photographs are; alpha from `alpha` (x, y).
template <typename Alpha> QImage smoothPicture(int w, int h, std::mt19937& rng, Alpha alpha)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int n = int(rng() % 4);
            const int a = alpha(x, y);
            // Under transparent pixels a loud colour, which must never bleed into the visible ones.
            image.setPixel(x, y,
                a == 0 ? qRgba(255, 0, 255, 0)
                       : qRgba(
                           (x * 255 / w + n) % 256, (y * 255 / h + n) % 256, (x + y) * 250 / (w + h) + n, a));
        }
    return image;
}

struct Source {
    const char* name;
    QImage picture; // saved as the source file, a PNG
    bool alpha; // some pixel is not opaque
    bool grey;
    int pngType = -1; // the PNG colour type of its outputs, when not the one its alpha and grey ask for
    QByteArray file = {}; // saved instead of `picture`, under `suffix`
    const char* suffix = "png";
};

std::vector<Source> sources()
{
    std::mt19937 rng(5);
    const auto opaque = [](int, int) { return 255; };
    // A disc of full alpha with a soft rim, in a transparent field.
    const auto disc = [](int x, int y) {
        const double r = std::hypot(x - 80.0, y - 60.0);
        return r < 40 ? 255 : r > 52 ? 0 : int(255 * (52 - r) / 12);
    };
    std::vector<Source> list;
    list.push_back({ "opaque", smoothPicture(160, 120, rng, opaque).convertToFormat(QImage::Format_RGB32),
        false, false });
    // An alpha channel that is opaque everywhere: the output is opaque too, and the BMP output's.
    list.push_back({ "opaque with alpha", smoothPicture(120, 90, rng, opaque), false, false });
    list.push_back({ "partly transparent", smoothPicture(160, 120, rng, disc), true, false });
    // A palette whose first 16 entries are transparent (in loud colours): a ramp inside the disc.
    QImage palette(150, 110, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back(i < 16 ? qRgba(255, 16 * i, 0, 0) : qRgba(i, 255 - i, 128 + i / 2, 255));
    palette.setColorTable(colours);
    for (int y = 0; y < palette.height(); ++y)
        for (int x = 0; x < palette.width(); ++x)
            palette.setPixel(x, y, disc(x, y) > 128 ? uint(16 + (x + y) * 239 / 260) : uint((x * y) % 16));
    // Resized, it keeps few enough colours for a palette to pay.
    list.push_back({ "palette", palette, true, false, 3 });
    list.push_back({ "grey", smoothPicture(140, 130, rng, opaque).convertToFormat(QImage::Format_Grayscale8),
        false, true });
    list.push_back({ "portrait",
        smoothPicture(70, 170, rng, [](int x, int y) { return (x + y) % 5 == 0 ? 0 : 255 - y; }), true,
        false });
    // Both are read by the plain method as a reduced copy that the decoder makes, alpha and all.
    list.push_back({ "drawing", {}, true, false, -1,
        QByteArrayLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='160' height='120'>"
                          "<linearGradient id='g' x2='1' y2='1'><stop offset='0' stop-color='#2050c0'"
                          " stop-opacity='0'/><stop offset='1' stop-color='#e0a020'/></linearGradient>"
                          "<rect width='160' height='120' fill='url(#g)'/></svg>"),
        "svg" });
    const QImage webpPicture = smoothPicture(160, 120, rng, disc);
    list.push_back({ "webp with alpha", {}, true, false, -1,
        picture::encodeWebp(webpPicture, picture::webpOptionsFor(100)).bytes, "webp" });
    return list;
}

struct Method {
    const char* name;
    std::int16_t commit;
};
const Method kMethods[] = { { "plain", 0 }, { "averaging", 1 } };

Settings settingsFor(const Method& method)
{
    // Small enough that the plain stretch reads every source reduced, 2 or 3 times each way.
    Settings s = averaging(30, 24, 1, 40);
    s.commit = method.commit;
    return s;
}

// The BMP output of today's conversion, its pixels.
QImage bmpOutput(const QString& source, const Settings& settings, const QTemporaryDir& dir)
{
    picture::PictureSurface loadPic, view;
    const QString output = dir.filePath(QStringLiteral("out.bmp"));
    QFile::remove(output);
    const ConversionResult r = convertFile(source, output, settings, loadPic, view);
    EXPECT_EQ(r.outcome, ConversionResult::Outcome::Converted) << r.error.toStdString();
    QFile file(output);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return picture::decodeBmp24(file.readAll());
}

QString saved(const Source& source, const QTemporaryDir& dir)
{
    const QString path
        = dir.filePath(QString::fromUtf8(source.name) + QLatin1Char('.') + QString::fromUtf8(source.suffix));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(source.file.isEmpty() ? pngOf(source.picture) : source.file);
    return path;
}

int pngColourType(const QByteArray& png)
{
    return std::uint8_t(png[25]); // in IHDR, behind the signature, the chunk head, the sizes and the depth
}

::testing::AssertionResult samePixels(const QImage& a, const QImage& b, bool visibleOnly = false)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p != q && !(visibleOnly && qAlpha(p) == 0 && qAlpha(q) == 0))
                return ::testing::AssertionFailure()
                    << "pixel (" << x << ", " << y << ") " << std::hex << p << " against " << q;
        }
    return ::testing::AssertionSuccess();
}

} // namespace

// Every source and method: the picture kept with its alpha, laid over white, is the BMP output's
// within a level; each lossless file gives it back exactly through its format's own library, and
// each lossy one within a PSNR. These pictures come out at 40 dB or more from WebP at 90, 35.8 or
// more from JPEG at 90 and 28.5 or more at 75 (4:2:0; the palette picture, with the hard edge of
// its transparent part, is the lowest), while a colour channel swapped or lost gives 27 dB at
// most: the bounds lie between.
TEST(OutputFormats, EachSourceAndMethodThroughEachWriter)
{
    QTemporaryDir dir;
    for (const Source& source : sources()) {
        const QString path = saved(source, dir);
        for (const Method& method : kMethods) {
            SCOPED_TRACE(std::string(source.name) + ", " + method.name);
            const Settings settings = settingsFor(method);
            const QImage bmp = bmpOutput(path, settings, dir);
            const AlphaKeptPictures kept = resizeKeepingAlpha(path, settings);
            ASSERT_TRUE(kept.ok()) << kept.error.toStdString();
            ASSERT_EQ(kept.pictures.size(), 1u);
            const QImage& picture = kept.pictures.front();
            picture::DecodePlan plan = planConversion(path, settings);
            const AlphaKeptPictures planned = resizeKeepingAlpha(plan, path, settings);
            ASSERT_TRUE(planned.ok());
            EXPECT_TRUE(samePixels(planned.pictures.front(), picture)) << "as planned for a batch";
            ASSERT_EQ(picture.size(), bmp.size());
            EXPECT_EQ(picture::pixelKindOf(picture).alpha, source.alpha);
            if (source.alpha)
                EXPECT_LE(largestDifference(overWhite(picture), bmp), 1);
            else
                EXPECT_TRUE(samePixels(picture, bmp)) << "an opaque source gives the BMP output's pixels";

            const picture::EncodedPicture png = picture::encodePng(picture);
            ASSERT_TRUE(png.ok());
            EXPECT_TRUE(samePixels(referencePng(png.bytes), picture.convertToFormat(QImage::Format_ARGB32)));
            EXPECT_EQ(pngColourType(png.bytes),
                source.pngType >= 0 ? source.pngType : (source.grey ? 0 : 2) | (source.alpha ? 4 : 0));

            const picture::EncodedPicture lossless
                = picture::encodeWebp(picture, picture::webpOptionsFor(100));
            ASSERT_TRUE(lossless.ok());
            EXPECT_TRUE(samePixels(
                webpAsDecoded(lossless.bytes), picture.convertToFormat(QImage::Format_ARGB32), true));

            const picture::EncodedPicture lossy = picture::encodeWebp(picture, picture::webpOptionsFor(90));
            ASSERT_TRUE(lossy.ok());
            EXPECT_GT(psnr(overWhite(webpAsDecoded(lossy.bytes)), overWhite(picture)), 36.0);

            // JPEG is written from the BMP output's pixels, at both chroma samplings.
            for (const int quality : { 90, 75 }) {
                const JpegFacts jpeg = jpegAsDecoded(picture::encodeJpeg(bmp, quality).bytes);
                EXPECT_GT(psnr(jpeg.picture, bmp), quality == 90 ? 33.0 : 27.0) << quality;
                EXPECT_TRUE(jpeg.baseline);
                EXPECT_EQ(jpeg.components, source.grey ? 1 : 3);
                EXPECT_EQ(jpeg.lumaSampling, quality >= 90 || source.grey ? 1 : 2);
                EXPECT_FALSE(jpeg.appOtherThanJfif);
            }
        }
    }
}

// Flat colours enlarged by the averaging method at rate 0 (nearest pixel) keep their few colours:
// the PNG holds them in a palette with their alpha, exactly, in a file smaller than one of RGBA.
TEST(OutputFormats, FewColoursInAPalette)
{
    const QRgb colours[] = { qRgba(255, 0, 255, 0), qRgba(200, 30, 30, 255), qRgba(30, 200, 30, 128),
        qRgba(30, 30, 200, 255), qRgba(250, 250, 250, 255) };
    QImage art(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            art.setPixel(x, y, colours[(x * x + y) % 5]);
    QTemporaryDir dir;
    const Source source { "art", art, true, false };
    const QString path = saved(source, dir);
    const AlphaKeptPictures kept = resizeKeepingAlpha(path, averaging(64, 64, 0, 0));
    ASSERT_TRUE(kept.ok());
    const picture::EncodedPicture png = picture::encodePng(kept.pictures.front());
    EXPECT_EQ(pngColourType(png.bytes), 3);
    EXPECT_EQ(std::uint8_t(png.bytes[24]), 4) << "5 colours take 4 bits a pixel";
    EXPECT_TRUE(samePixels(referencePng(png.bytes), kept.pictures.front()));
    EXPECT_LT(png.bytes.size(), picture::encodePng(kept.pictures.front(), { true, true }).bytes.size());
}

// Each picture of an icon is the PNG output of its side made on its own, in the middle of its
// square; the directory tells each one's true size, depth and place.
TEST(OutputFormats, IconPicturesEachAsTheirOwnSizesOutput)
{
    QTemporaryDir dir;
    for (const Source& source : sources()) {
        if (std::string(source.name) != "partly transparent" && std::string(source.name) != "portrait")
            continue;
        const QString path = saved(source, dir);
        for (const Method& method : kMethods) {
            SCOPED_TRACE(std::string(source.name) + ", " + method.name);
            const Settings settings = settingsFor(method); // its larger side, 30, is one of the icon's
            const AlphaKeptOutput icon
                = encodeKeepingAlpha(path, settings, OutputFormat::Ico, 90, { 256, 16, 32, 16 });
            ASSERT_TRUE(icon.ok()) << icon.error.toStdString();
            const std::vector<IconPicture> read = iconAsRead(icon.bytes);
            ASSERT_EQ(read.size(), 4u);
            const int sides[] = { 16, 30, 32, 256 };
            for (std::size_t i = 0; i < read.size(); ++i) {
                SCOPED_TRACE(sides[i]);
                EXPECT_EQ(read[i].directoryWidth, sides[i]);
                EXPECT_EQ(read[i].bitCount, 32);
                EXPECT_EQ(read[i].png, sides[i] >= picture::kFirstPngIconSide);
                if (!read[i].png) {
                    EXPECT_TRUE(read[i].maskMatchesAlpha);
                }
                Settings alone = settings;
                alone.width = alone.height = sides[i];
                const AlphaKeptOutput png = encodeKeepingAlpha(path, alone, OutputFormat::Png, 90);
                ASSERT_TRUE(png.ok());
                EXPECT_TRUE(samePixels(
                    read[i].picture, picture::squareIconPicture(referencePng(png.bytes), sides[i])));
            }
            // Our own reader takes the largest picture of the file, as it does of any icon.
            const QString written = dir.filePath(QStringLiteral("written.ico"));
            QFile file(written);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(icon.bytes);
            file.close();
            const picture::LoadedPicture loaded = picture::loadPicture(written, qRgb(255, 255, 255));
            ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
            EXPECT_TRUE(samePixels(loaded.image, overWhite(read.back().picture)));
        }
    }
}

TEST(OutputFormats, IconsRefuseWhatTheirDirectoryCannotHold)
{
    const QImage one(16, 16, QImage::Format_ARGB32);
    EXPECT_FALSE(picture::encodeIco({}).ok());
    EXPECT_FALSE(picture::encodeIco({ one, QImage(257, 16, QImage::Format_ARGB32) }).ok());
    EXPECT_TRUE(picture::encodeIco({ one, QImage(256, 256, QImage::Format_ARGB32) }).ok());
    // Refused before the source is read: no such file is needed to say so.
    const AlphaKeptOutput r = encodeKeepingAlpha(
        QStringLiteral("/nowhere/none.png"), averaging(48, 48, 1, 40), OutputFormat::Ico, 90, { 300 });
    EXPECT_TRUE(r.error.contains(QStringLiteral("300"))) << r.error.toStdString();
    // The target's own side counts as one of the icon's.
    const AlphaKeptOutput large = encodeKeepingAlpha(
        QStringLiteral("/nowhere/none.png"), averaging(640, 480, 1, 40), OutputFormat::Ico, 90);
    EXPECT_TRUE(large.error.contains(QStringLiteral("640"))) << large.error.toStdString();
}

TEST(OutputFormats, NamesAndExtensionsFromOneTable)
{
    const struct {
        const char* word;
        OutputFormat format;
        const char* extension;
    } rows[] = {
        { "bmp", OutputFormat::Bmp, ".bmp" },
        { "PNG", OutputFormat::Png, ".png" },
        { "jpg", OutputFormat::Jpeg, ".jpg" },
        { "jpeg", OutputFormat::Jpeg, ".jpg" },
        { " webp ", OutputFormat::Webp, ".webp" },
        { "ico", OutputFormat::Ico, ".ico" },
        { "gif", OutputFormat::Bmp, ".bmp" },
        { "", OutputFormat::Bmp, ".bmp" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        const OutputFormat format = picture::outputFormatNamed(QString::fromUtf8(row.word));
        EXPECT_EQ(format, row.format);
        EXPECT_EQ(picture::outputExtension(format), QString::fromUtf8(row.extension));
        EXPECT_EQ(picture::outputFormatNamed(picture::outputFormatName(format)), format);
    }
    EXPECT_FALSE(picture::keepsAlpha(OutputFormat::Jpeg));
    EXPECT_TRUE(picture::keepsAlpha(OutputFormat::Ico));
}
