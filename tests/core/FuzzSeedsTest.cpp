// Writes the fuzz seeds of the JPEG XL, AVIF, SVG and raw readers into fuzz/seeds/picture: run
// again when those fixtures change, with
//   core_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteFuzzSeeds'
// Each seed is written twice, behind a first byte for each method.

#include "AvifEncoder.h"
#include "DngEncoder.h"
#include "JxlEncoder.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Every product stays below 256, so no channel wraps: at x = 7, y = 5 the colour is 224, 200, 180.
// With alpha the values run from 15 to 225, so no pixel is fully clear or fully opaque.
QImage small(bool alpha)
{
    QImage image(8, 6, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, qRgba(x * 32, y * 40, (x + y) * 15, alpha ? x * 30 + 15 : 255));
    return image;
}

} // namespace

TEST(DrawnAndDevelopedFormats, DISABLED_WriteFuzzSeeds)
{
    // The lossy settings go with two frames of which only the second has alpha, so that one seed
    // covers orientation, animation and a change of alpha together.
    JxlKind lossy;
    lossy.lossless = false;
    lossy.orientation = 6;
    AvifKind turned;
    turned.rotation = 1;
    turned.mirror = 0;
    turned.crop = QRect(2, 2, 4, 2);
    turned.chroma = AvifKind::Chroma::Full;
    AvifKind deep;
    deep.depth = 10;
    const struct {
        const char* name;
        QByteArray file;
    } seeds[] = {
        { "lossless.jxl", encodeJxl({ small(true) }, {}) },
        { "anim-turned.jxl", encodeJxl({ small(false), small(true) }, lossy) },
        { "turned.avif", encodeAvif(small(false), turned) },
        { "deep-alpha.avif", encodeAvif(small(true), deep) },
        { "drawing.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="9" height="7" viewBox="0 0 18 14">)"
            R"(<rect x="1" y="2" width="9" height="6" fill="#a03" opacity=".5"/><circle cx="12" cy="8" r="4"/></svg>)" },
        { "bayer.dng", encodeDng(QSize(32, 24), {}) },
        { "linear-turned.dng", encodeDng(QSize(32, 24), { true, 6 }) },
    };
    // QFile creates no folders, so this one must exist; seeds already there are overwritten.
    const QString folder = QStringLiteral(THUMBRIX_TEST_DATA "/../../fuzz/seeds/picture/");
    for (const auto& seed : seeds) {
        // An empty result stops the run here, before a seed holding nothing but its first byte is
        // written.
        ASSERT_FALSE(seed.file.isEmpty()) << seed.name;
        for (const auto& [prefix, first] : { std::pair { "0-", '\x00' }, std::pair { "1-", '\x75' } }) {
            QFile out(folder + QString::fromUtf8(prefix) + QString::fromUtf8(seed.name));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            // The count and character constructor keeps the zero byte, which a C string would drop
            // as its end.
            out.write(QByteArray(1, first) + seed.file);
        }
    }
}
