#include "convert/GetPicture.h"
#include "picture/AlphaOver.h"
#include "picture/PictureDecoder.h"
#include "picture/PictureReader.h"

#include "FormatEncoders.h"
#include "QtPrinters.h"
#include "TestSettings.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

using namespace thumbrix;
using namespace fixtures;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);

// Every pixel its own colour; with alpha, from clear to opaque along the rows.
QImage gradient(QSize size, bool alpha)
{
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                qRgba(x * 255 / size.width(), y * 255 / size.height(), (x + y) * 7 % 256,
                    alpha ? (x * 37 + y * 11) % 256 : 255));
    }
    return image;
}

QImage overWhite(const QImage& picture)
{
    return picture::alphaOverBackground(picture.convertToFormat(QImage::Format_ARGB32), kWhite);
}

int largestDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({ most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)) });
        }
    }
    return most;
}

std::unique_ptr<picture::PictureReader> openReader(QBuffer& buffer, const QByteArray& bytes)
{
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const picture::PictureFormat* format = picture::formatOf(buffer.peek(picture::kFormatHeadBytes));
    return format ? format->open(buffer) : nullptr;
}

// What a GIF's first frame shows, put together by hand: the frame's colours on a white screen,
// which is wide enough for the frame when the file says less.
QImage shownGif(QSize screen, const std::vector<QRgb>& colours, const GifFrame& frame)
{
    QImage image(
        screen.expandedTo(QSize(frame.rect.right() + 1, frame.rect.bottom() + 1)), QImage::Format_RGB32);
    image.fill(kWhite);
    const std::vector<QRgb>& table = frame.localColours.empty() ? colours : frame.localColours;
    for (int y = 0; y < frame.rect.height(); ++y) {
        for (int x = 0; x < frame.rect.width(); ++x) {
            const int index = frame.indices[std::size_t(y * frame.rect.width() + x)];
            if (index != frame.transparent)
                image.setPixel(frame.rect.x() + x, frame.rect.y() + y, table[std::size_t(index)]);
        }
    }
    return image;
}

GifFrame gifFrame(QRect rect, int colours, int transparent = -1, bool interlaced = false)
{
    GifFrame frame { rect, {}, transparent, interlaced, {} };
    for (int i = 0; i < rect.width() * rect.height(); ++i)
        frame.indices.push_back(static_cast<unsigned char>((i * 5 + i / rect.width()) % colours));
    return frame;
}

const std::vector<QRgb> kPalette { qRgb(200, 0, 0), qRgb(0, 150, 0), qRgb(0, 0, 250), qRgb(20, 30, 40),
    qRgb(255, 255, 0), qRgb(9, 99, 199) };

struct Kind {
    const char* name;
    std::function<std::optional<QByteArray>()> file; // none: this libheif cannot encode it
    std::function<QImage(const QByteArray&)> shown; // what the format's own decoder shows, over white
    int tolerance;
};

Kind gifKind(const char* name, QSize screen, std::vector<GifFrame> frames)
{
    return { name, [=] { return gifFile(screen, kPalette, frames); },
        [=](const QByteArray&) { return shownGif(screen, kPalette, frames.front()); }, 0 };
}

HeifSpec spec(HeifCodec codec, int bitDepth = 8, bool grey = false)
{
    HeifSpec spec;
    spec.codec = codec;
    spec.bitDepth = bitDepth;
    spec.grey = grey;
    return spec;
}

Kind heifKind(const char* name, QImage picture, HeifSpec spec, int tolerance)
{
    return { name, [=] { return heifFile(picture, spec); },
        [](const QByteArray& f) { return overWhite(libheifDecode(f)); }, tolerance };
}

std::vector<Kind> kinds()
{
    const QSize size(23, 17);
    GifFrame withLocal = gifFrame(QRect(2, 3, 5, 4), 2, 1);
    withLocal.localColours = { qRgb(1, 2, 3), qRgb(4, 5, 6) };
    const auto asIs = [](const QImage& p) { return [p](const QByteArray&) { return overWhite(p); }; };
    const QImage opaque = gradient(size, false), clear = gradient(size, true);
    return {
        gifKind("GIF palette", size, { gifFrame(QRect(QPoint(), size), 6) }),
        gifKind("GIF transparent index", size, { gifFrame(QRect(QPoint(), size), 6, 2) }),
        gifKind("GIF interlaced", QSize(5, 11), { gifFrame(QRect(0, 0, 5, 11), 6, -1, true) }),
        gifKind("GIF first frame at an offset, own colour table, then another frame", size,
            { withLocal, gifFrame(QRect(QPoint(), size), 6) }),
        gifKind("GIF screen smaller than its first frame", QSize(0, 0), { gifFrame(QRect(1, 0, 4, 3), 6) }),
        { "WebP lossless", [=] { return webpFile(opaque); }, asIs(opaque), 0 },
        { "WebP lossless with alpha", [=] { return webpFile(clear); }, asIs(clear), 0 },
        { "WebP lossy", [=] { return webpFile(opaque, 80.f); },
            [](const QByteArray& f) { return libwebpDecode(f); }, 0 },
        { "WebP lossy with alpha", [=] { return webpFile(clear, 80.f); },
            [](const QByteArray& f) { return overWhite(libwebpDecode(f)); }, 0 },
        { "WebP animation's first frame",
            [=] {
                return animatedWebp({ clear, opaque });
            },
            asIs(clear), 0 },
        heifKind("HEIC 8-bit", opaque, spec(HeifCodec::Hevc), 0),
        heifKind("HEIC with alpha", clear, spec(HeifCodec::Hevc), 0),
        heifKind("HEIC grey", opaque, spec(HeifCodec::Hevc, 8, true), 0),
        heifKind("HEIC 10-bit", opaque, spec(HeifCodec::Hevc, 10), 2),
        heifKind("AVIF 8-bit", opaque, spec(HeifCodec::Av1), 0),
        heifKind("AVIF with alpha", clear, spec(HeifCodec::Av1), 0),
        heifKind("AVIF 10-bit", opaque, spec(HeifCodec::Av1, 10), 2),
        heifKind("AVIF 12-bit", opaque, spec(HeifCodec::Av1, 12), 2),
    };
}

} // namespace

TEST(GifWebpHeif, EveryKindAsItsOwnDecoderShowsIt)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const std::optional<QByteArray> file = kind.file();
        if (!file) {
            std::cout << "[ SKIPPED  ] " << kind.name << ": Debian's libheif cannot encode it\n";
            continue;
        }
        const QImage shown = kind.shown(*file);
        // The size, from the header alone, is what the picture turns out to be.
        QBuffer buffer;
        const auto reader = openReader(buffer, *file);
        EXPECT_EQ(reader ? reader->storedSize() : QSize(), shown.size());

        const picture::LoadedPicture picture = picture::decodePicture(*file, kWhite);
        EXPECT_TRUE(picture.ok()) << picture.error.toStdString();
        EXPECT_EQ(picture.fullSize, shown.size());
        if (picture.image.size() == shown.size())
            EXPECT_LE(largestDifference(picture.image, shown), kind.tolerance);
        else
            ADD_FAILURE() << "decoded at " << picture.image.width() << " × " << picture.image.height();
    }
}
