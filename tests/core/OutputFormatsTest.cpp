#include "PngEncoder.h"
#include "TestSettings.h"
#include "WrittenFormats.h"
#include "convert/ConvertPicture.h"
#include "convert/ResizeKeepingAlpha.h"
#include "picture/BmpWriter.h"
#include "picture/IcoWriter.h"
#include "picture/JpegWriter.h"
#include "picture/OutputFormat.h"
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
                       : qRgba((x * 255 / w + n) % 256, (y * 255 / h + n) % 256, (x + y) * 250 / (w + h) + n, a));
        }
    return image;
}

struct Source {
    const char* name;
    QImage picture; // saved as the source file, a PNG
    bool alpha;
    bool grey;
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
    list.push_back({ "opaque", smoothPicture(160, 120, rng, opaque).convertToFormat(QImage::Format_RGB32), false, false });
    list.push_back({ "partly transparent", smoothPicture(160, 120, rng, disc), true, false });
    // A palette with some entries transparent: the alpha comes from the palette.
    QImage palette = smoothPicture(150, 110, rng, disc).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    list.push_back({ "palette", palette, true, false });
    list.push_back({ "grey", smoothPicture(140, 130, rng, opaque).convertToFormat(QImage::Format_Grayscale8), false, true });
    list.push_back({ "portrait", smoothPicture(70, 170, rng, [](int x, int y) { return (x + y) % 5 == 0 ? 0 : 255 - y; }),
        true, false });
    return list;
}

struct Method {
    const char* name;
    std::int16_t commit;
};
const Method kMethods[] = { { "plain", 0 }, { "averaging", 1 } };

Settings settingsFor(const Method& method)
{
    Settings s = averaging(48, 40, 1, 40);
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
    const QString path = dir.filePath(QString::fromUtf8(source.name) + QStringLiteral(".png"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngOf(source.picture));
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
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") " << std::hex << p << " against " << q;
        }
    return ::testing::AssertionSuccess();
}

} // namespace

// Every source and method: the picture kept with its alpha, laid over white, is the BMP output's
// within a level; each lossless file gives it back exactly through its format's own library, and
// each lossy one within a PSNR that only a real fault falls under. These pictures come out of
// either codec at 36 dB or more at quality 90 and 29 dB or more at 75 (4:2:0; the dithered
// palette picture is the lowest); a swapped channel, a lost chroma plane or a row out of place
// gives less than 20.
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
            ASSERT_EQ(picture.size(), bmp.size());
            EXPECT_EQ(picture.hasAlphaChannel(), source.alpha);
            if (source.alpha)
                EXPECT_LE(largestDifference(overWhite(picture), bmp), 1);
            else
                EXPECT_TRUE(samePixels(picture, bmp)) << "an opaque source gives the BMP output's pixels";

            const picture::EncodedPicture png = picture::encodePng(picture);
            ASSERT_TRUE(png.ok());
            EXPECT_TRUE(samePixels(referencePng(png.bytes), picture.convertToFormat(QImage::Format_ARGB32)));
            EXPECT_EQ(pngColourType(png.bytes), (source.grey ? 0 : 2) | (source.alpha ? 4 : 0));

            const picture::EncodedPicture lossless = picture::encodeWebp(picture, picture::webpOptionsFor(100));
            ASSERT_TRUE(lossless.ok());
            EXPECT_TRUE(samePixels(webpAsDecoded(lossless.bytes), picture.convertToFormat(QImage::Format_ARGB32), true));

            const picture::EncodedPicture lossy = picture::encodeWebp(picture, picture::webpOptionsFor(90));
            ASSERT_TRUE(lossy.ok());
            EXPECT_GT(psnr(overWhite(webpAsDecoded(lossy.bytes)), overWhite(picture)), 35.0);

            // JPEG is written from the BMP output's pixels, at both chroma samplings.
            for (const int quality : { 90, 75 }) {
                const JpegFacts jpeg = jpegAsDecoded(picture::encodeJpeg(bmp, quality).bytes);
                EXPECT_GT(psnr(jpeg.picture, bmp), quality == 90 ? 35.0 : 28.0) << quality;
                EXPECT_TRUE(jpeg.baseline);
                EXPECT_EQ(jpeg.lumaSampling, quality >= 90 ? 1 : 2);
                EXPECT_FALSE(jpeg.appOtherThanJfif);
            }
        }
    }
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
            Settings settings = settingsFor(method); // its larger side, 48, is one of the icon's
            const AlphaKeptOutput icon = encodeKeepingAlpha(path, settings, OutputFormat::Ico, 90, { 256, 16, 32, 16 });
            ASSERT_TRUE(icon.ok()) << icon.error.toStdString();
            const std::vector<IconPicture> read = iconAsRead(icon.bytes);
            ASSERT_EQ(read.size(), 4u);
            const int sides[] = { 16, 32, 48, 256 };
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
                EXPECT_TRUE(samePixels(read[i].picture, picture::squareIconPicture(referencePng(png.bytes), sides[i])));
            }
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
    const AlphaKeptOutput r
        = encodeKeepingAlpha(QStringLiteral("/nowhere/none.png"), averaging(48, 48, 1, 40), OutputFormat::Ico, 90, { 300 });
    EXPECT_TRUE(r.error.contains(QStringLiteral("300"))) << r.error.toStdString();
    // The target's own side counts as one of the icon's.
    const AlphaKeptOutput large
        = encodeKeepingAlpha(QStringLiteral("/nowhere/none.png"), averaging(640, 480, 1, 40), OutputFormat::Ico, 90);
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
