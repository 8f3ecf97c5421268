// JPEG XL files of every kind come out as libjxl itself shows them: upright, over the background,
// in sRGB; by rows and whole alike; and the files it cannot read are refused in words.

#include "convert/ConvertPicture.h"
#include "picture/AlphaOver.h"
#include "picture/PictureDecoder.h"
#include "picture/PictureRows.h"

#include "Fixtures.h"
#include "JxlEncoder.h"
#include "QtPrinters.h"
#include "TestSettings.h"
#include "WrittenFormats.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <lcms2.h>

#include <memory>

using namespace thumbrix;
using namespace fixtures;
using Samples = JxlKind::Samples;

namespace {

// Goes both to the reader under test and to the expected pictures; with two different backgrounds,
// every translucent pixel would compare unequal.
const QRgb kWhite = qRgb(255, 255, 255);


// Adobe-like primaries and curve, far from sRGB.
QByteArray wideProfile()
{
    const cmsCIExyY white { 0.3127, 0.3290, 1.0 };
    const cmsCIExyYTRIPLE primaries { { 0.64, 0.33, 1.0 }, { 0.21, 0.71, 1.0 }, { 0.15, 0.06, 1.0 } };
    // A gamma of 563 / 256 = 2.19921875. The one curve serves all three channels, and lcms2 copies
    // it into the profile, so it can be freed before the profile is saved.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = { curve, curve, curve };
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    // With no buffer, this call only reports the size needed; the second one fills the bytes
    // allocated from it.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// lcms2's own turn of an RGB32 picture from the profile into sRGB.
QImage inSrgb(const QImage& picture, const QByteArray& icc)
{
    cmsHPROFILE from = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // BGRA is how an RGB32 pixel lies in memory on a little-endian machine. Without a flag to copy
    // alpha, lcms2 leaves the fourth byte as it is, and as each row is transformed in place, that
    // byte keeps its value.
    cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    // The non-const scanLine() detaches the image first, so the caller's picture keeps its own
    // pixels even when it was RGB32 already.
    for (int y = 0; y < out.height(); ++y)
        cmsDoTransform(t, out.scanLine(y), out.scanLine(y), cmsUInt32Number(out.width()));
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(from);
    return out.convertToFormat(QImage::Format_RGB32);
}

// What libjxl shows, over white, in sRGB.
QImage shown(const QByteArray& jxl, bool sRgb)
{
    const JxlDecoded decoded = decodeJxl(jxl);
    QImage picture = decoded.picture.hasAlphaChannel()
        ? picture::alphaOverBackground(decoded.picture, kWhite)
        : decoded.picture;
    // With sRgb set, the decoder's profile is ignored and the pixels are taken as they are;
    // otherwise alpha is laid over white before the colours are turned, not after.
    return sRgb ? picture.convertToFormat(QImage::Format_RGB32) : inSrgb(picture, decoded.iccProfile);
}

// The kind says how the file is encoded, the two flags what goes into it: alpha in the first
// frame, and a second frame after it. Rows that leave the flags out get one opaque frame.
struct Case {
    const char* name;
    JxlKind kind;
    bool alpha = false;
    bool animated = false;
};

JxlKind kind(Samples samples, bool lossless = true)
{
    JxlKind k;
    k.samples = samples;
    k.lossless = lossless;
    return k;
}

// Orientations 5 and 6 both exchange the axes, so with a test picture of unequal sides a missed
// turn shows in the size as well as in the pixels.
std::vector<Case> cases()
{
    JxlKind grey = kind(Samples::Eight);
    grey.grey = true;
    JxlKind turned = kind(Samples::Eight);
    turned.orientation = 6;
    JxlKind mirrored = kind(Samples::Eight, false);
    mirrored.orientation = 5;
    JxlKind tagged = kind(Samples::Sixteen);
    tagged.iccProfile = wideProfile();
    JxlKind boxed = kind(Samples::Eight);
    boxed.container = true;
    return {
        { "8-bit lossless", kind(Samples::Eight) },
        { "8-bit lossless with alpha", kind(Samples::Eight), true },
        { "16-bit lossless", kind(Samples::Sixteen) },
        { "float lossy with alpha", kind(Samples::Float, false), true },
        { "8-bit lossy", kind(Samples::Eight, false) },
        { "grey with alpha", grey, true },
        { "turned a quarter (orientation 6)", turned },
        { "lossy, transposed (orientation 5)", mirrored },
        { "16-bit with a wide-gamut profile", tagged },
        { "inside the container", boxed },
        { "animation's first frame", kind(Samples::Eight), true, true },
    };
}

// Reads a file through the row reader alone. A null image stands for any failure, on opening or at
// a later row, and the test of refused files relies on that. Nothing here turns the picture, so it
// is used only with files of orientation 1.
QImage rowsPicture(const QByteArray& bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    picture::PictureRows opened = picture::openPictureRows(std::move(buffer));
    if (!opened.rows)
        return {};
    // The opaque reader takes over the first one and stands in its place, so that the rows read
    // below are already over white and fit an RGB32 line.
    opened.rows = picture::opaqueRows(std::move(opened.rows), kWhite);
    QImage image(opened.rows->storedSize(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        if (!opened.rows->readRow(image.scanLine(y)))
            return {};
    return image;
}

} // namespace

TEST(JxlReader, EveryKindAsLibjxlShowsIt)
{
    const QSize size(37, 23);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::vector<QImage> frames { colourful(size, c.alpha) };
        // Mirroring keeps the size, which all frames of a file must share, but moves the colours:
        // a reader that showed the second frame instead of the first would not match.
        if (c.animated)
            frames.push_back(colourful(size, false).mirrored(true, true));
        const QByteArray file = encodeJxl(frames, c.kind);
        const QImage expected = shown(file, c.kind.iccProfile.isEmpty());

        const picture::LoadedPicture picture = picture::decodePicture(file, kWhite);
        // A failed ASSERT leaves the whole test, so the kinds after this one are not tried; the
        // EXPECT checks let the loop go on.
        ASSERT_TRUE(picture.ok()) << picture.error.toStdString();
        EXPECT_TRUE(picture.note.isEmpty()) << picture.note.toStdString();
        EXPECT_EQ(picture.fullSize, expected.size());
        ASSERT_EQ(picture.image.size(), expected.size());
        // A profile other than sRGB goes through the colour step's own transform, within a step
        // of lcms2's.
        EXPECT_LE(largestColourDifference(picture.image, expected), c.kind.iccProfile.isEmpty() ? 0 : 1);
    }
}

TEST(JxlReader, RowsAreTheWholePictureAcrossTheDecodersGroups)
{
    // Several groups each way, and a band of them, rendered on several threads.
    const QImage source = colourful(QSize(700, 530), true);
    for (bool lossless : { true, false }) {
        SCOPED_TRACE(lossless ? "lossless" : "lossy");
        const QByteArray file = encodeJxl({ source }, kind(Samples::Eight, lossless));
        const QImage whole = picture::decodePicture(file, kWhite).image;
        // Two null images compare equal, so without this check a file that neither path could read
        // would pass the comparison of rows and whole.
        ASSERT_FALSE(whole.isNull());
        EXPECT_EQ(rowsPicture(file), whole);
        // Rows and whole could agree on the same mistake; this ties both to libjxl's own decode.
        EXPECT_EQ(whole, shown(file, true));
    }
}

TEST(JxlReader, UnreadableFilesAreRefusedInWords)
{
    const QByteArray file = encodeJxl({ colourful(QSize(300, 300), false) }, kind(Samples::Eight));
    QByteArray scrambled = file;
    // Bytes 0 to 11 stay, so the file still begins like JPEG XL and the fault lies further in.
    // From there bytes 12, 15, 18 and so on change, each surely, since the XOR value is not zero.
    for (qsizetype i = 12; i < scrambled.size(); i += 3)
        scrambled[i] = char(scrambled[i] ^ 0x5a);
    const struct {
        const char* name;
        QByteArray bytes;
        QString error;
    } refused[] = {
        { "cut in the middle", file.left(file.size() / 2), QStringLiteral("the JPEG XL file is cut short") },
        { "cut in the header", file.left(4), QStringLiteral("the JPEG XL file is cut short") },
        { "scrambled", scrambled, QStringLiteral("the JPEG XL file is damaged") },
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        // The whole decode must give the exact words; the row reader is only asked to yield no
        // picture.
        EXPECT_EQ(picture::decodePicture(r.bytes, kWhite).error, r.error);
        EXPECT_TRUE(rowsPicture(r.bytes).isNull());
    }
}
