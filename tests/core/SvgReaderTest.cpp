// SVG drawings are rendered as librsvg's own rsvg-convert renders them: at their own size, or at
// the size shown for the plain method; they may use files beside them, and nothing else.

#include "convert/ConvertPicture.h"
#include "picture/AlphaOver.h"
#include "picture/PictureDecoder.h"

#include "Fixtures.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace thumbrix;
using namespace fixtures;

namespace {

// Used both as the decoder's background and under the reference rendering, so translucent pixels
// blend to the same values on both sides. It is also what a pixel shows where nothing was drawn.
const QRgb kWhite = qRgb(255, 255, 255);

// The %1 is where each case puts its size attributes. The half-pixel edges, thin slanted stroke
// and 0.6 opacity make the comparison cover antialiasing and blending as well as plain fills.
const char kDrawing[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" %1>
  <rect x="2" y="3" width="20" height="11" fill="#c03020" stroke="#203080" stroke-width="1.5"/>
  <circle cx="28" cy="17" r="8.5" fill="#20a040" fill-opacity="0.6"/>
  <path d="M 3 22 L 36 5" stroke="#000" stroke-width="0.7"/>
</svg>)";

QByteArray drawing(const char* sizes)
{
    return QString::fromLatin1(kDrawing).arg(QString::fromLatin1(sizes)).toUtf8();
}

// rsvg-convert's rendering at that size (its own when empty), over white.
QImage rsvgConvert(const QByteArray& svg, QSize size = {})
{
    // Holds both the input and the PNG, and is deleted on return; the PNG is loaded within the
    // return expression, while the directory still exists.
    QTemporaryDir dir;
    const QString path = dir.filePath("drawing.svg");
    EXPECT_TRUE(writeFile(path, svg));
    QStringList options { "-f", "png", "-o", dir.filePath("out.png") };
    // A default QSize is invalid, so without a size no -w or -h is passed and the tool picks the
    // drawing's own.
    if (size.isValid())
        options << "-w" << QString::number(size.width()) << "-h" << QString::number(size.height());
    QProcess convert;
    convert.start("rsvg-convert", options << path);
    // A program that cannot be started also ends up here, since waitForFinished is then false. The
    // failure is recorded without stopping the test, and the null image returned makes the
    // caller's comparison fail too.
    if (!convert.waitForFinished(30000) || convert.exitCode() != 0) {
        ADD_FAILURE() << "rsvg-convert (librsvg2-bin, see scripts/setup.sh) did not run";
        return {};
    }
    return picture::alphaOverBackground(
        QImage(dir.filePath("out.png")).convertToFormat(QImage::Format_ARGB32), kWhite);
}

} // namespace

TEST(SvgReader, RenderedAsRsvgConvertRendersIt)
{
    const struct {
        const char* name;
        const char* sizes;
        // The size expected in whole pixels. At 96 pixels to the inch, 10.583 mm is 10.583 / 25.4
        // * 96, or about 40.
        QSize size;
    } cases[] = {
        { "pixels", R"(width="40" height="25")", QSize(40, 25) },
        { "a fraction of a pixel, rounded up", R"(width="39.5" height="24.2")", QSize(40, 25) },
        { "millimetres, with a view box", R"(width="10.583mm" height="6.615mm" viewBox="0 0 40 25")", QSize(40, 25) },
        { "a view box alone", R"(viewBox="0 0 40 25")", QSize(40, 25) },
        { "twice the view box", R"(width="80" height="50" viewBox="0 0 40 25")", QSize(80, 50) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray svg = drawing(c.sizes);
        const picture::LoadedPicture whole = picture::decodePicture(svg, kWhite);
        ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
        EXPECT_EQ(whole.fullSize, c.size);
        // The reference gets the expected size explicitly, so it does not depend on how the tool
        // itself would round 39.5 x 24.2.
        EXPECT_EQ(whole.image, rsvgConvert(svg, c.size));

        // The plain method asks for twice what it shows: the drawing is rendered at the size shown,
        // and stands for its own size.
        const QSize shown(13, 9);
        // The callback ignores the full size offered and asks for 26 x 18, which must give an
        // image of 13 x 9. For the last case fullSize still has to say 80 x 50.
        const picture::LoadedPicture reduced
            = picture::decodePicture(svg, kWhite, [&](QSize) { return shown * 2; });
        ASSERT_TRUE(reduced.ok()) << reduced.error.toStdString();
        EXPECT_EQ(reduced.fullSize, c.size);
        EXPECT_EQ(reduced.image, rsvgConvert(svg, shown));
    }
}

TEST(SvgReader, UsesFilesBesideItAndNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("drawing/images"));
    // A sibling of the drawing's directory, so outside it, though under the same temporary root.
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere"));
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(red.save(dir.filePath("drawing/images/red.png")));
    // The same picture really exists here, so a blank square later means that it was refused, not
    // that it was missing.
    ASSERT_TRUE(red.save(dir.filePath("elsewhere/red.png")));
    // Nothing may come to ask: a connection would be the drawing reaching out.
    QTcpServer server;
    // With no port given the system picks a free one, which serverPort() can tell only once the
    // server listens.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("http://127.0.0.1:%1/red.png").arg(server.serverPort());

    // Four squares of 10 pixels, left to right: a relative path, an absolute path, the same as a
    // file URL, and an HTTP address. The two-argument arg() fills both %1 places with the path and
    // %2 with the address in one pass.
    const QString svg = QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg"
        xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:xi="http://www.w3.org/2001/XInclude"
        width="40" height="10">
      <image x="0" y="0" width="10" height="10" xlink:href="images/red.png"/>
      <image x="10" y="0" width="10" height="10" xlink:href="%1"/>
      <image x="20" y="0" width="10" height="10" xlink:href="file://%1"/>
      <image x="30" y="0" width="10" height="10" xlink:href="%2"/>
      <text x="0" y="9" font-size="9" fill="#00f"><xi:include href="/etc/passwd" parse="text"/></text>
    </svg>)")
                              .arg(dir.filePath("elsewhere/red.png"), url);
    const QString path = dir.filePath("drawing/drawing.svg");
    ASSERT_TRUE(writeFile(path, svg.toUtf8()));
    // Loaded by path rather than from bytes, because the relative link needs the drawing's
    // location.
    const picture::LoadedPicture p = picture::loadPicture(path, kWhite);
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    // QTcpServer takes in connections from the event loop; without this call the next check would
    // pass even if one had been made.
    QCoreApplication::processEvents();
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_EQ(p.image.pixel(5, 5), qRgb(255, 0, 0)); // beside it: drawn
    for (int x : { 15, 25, 35 })
        EXPECT_EQ(p.image.pixel(x, 5), kWhite) << "at " << x;
    // No word of /etc/passwd in blue: the included text was not read.
    for (int y = 0; y < p.image.height(); ++y)
        for (int x = 10; x < p.image.width(); ++x)
            ASSERT_EQ(p.image.pixel(x, y), kWhite) << x << ", " << y;
}

TEST(SvgReader, DrawingsThatCannotBeRenderedAreRefusedInWords)
{
    const struct {
        const char* name;
        QByteArray bytes;
        const char* error;
    } refused[] = {
        { "not well-formed", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"><rect", "the SVG file cannot be drawn (" },
        { "no size", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"3\" height=\"3\"/></svg>",
            "the SVG file gives its drawing no size (no width, height or view box)" },
        { "of no size", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"10\"/>",
            "the SVG file's drawing is of no size" },
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        // Only the start is compared, since the first case's message goes on with a detail in
        // brackets. An empty error, as from a drawing that was accepted, fails the check.
        const QString error = picture::decodePicture(r.bytes, kWhite).error;
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(r.error))) << error.toStdString();
    }
}
