/*
 * Makes camera raw files for tests and has an outside program develop such files for reference.
 * encodeDng writes through libtiff to a file in a temporary directory, closes it and reads the
 * bytes back. With a preview, the small RGB picture fills the first directory and the raw one
 * hangs below it as a SubIFD; without one, the raw picture is the first directory itself. dcrawEmu
 * goes the other way: it puts given bytes on disk, runs dcraw_emu on them and loads the picture
 * written beside them. The two share no state, and their temporary directories go when they
 * return.
 */
#include "DngEncoder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace fixtures {

QByteArray encodeDng(QSize size, const DngKind& kind)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("fixture.dng"));
    TIFF* tif = TIFFOpen(path.constData(), "w");
    // The camera's description, in the first directory: that of the preview when there is one.
    const auto describeCamera = [&] {
        TIFFSetField(tif, TIFFTAG_ORIENTATION, std::uint16_t(kind.orientation));
        TIFFSetField(tif, TIFFTAG_MAKE, "Thumbrix");
        TIFFSetField(tif, TIFFTAG_MODEL, "Test camera");
        const std::uint8_t version[4] = { 1, 4, 0, 0 };
        TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
        TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Thumbrix Test camera");
        // From XYZ to the camera's numbers: those of linear sRGB.
        const float toCamera[9] = { 3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f, 0.0557f, -0.2040f, 1.0570f };
        TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, toCamera);
        TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, std::uint16_t(21)); // D65
        const float neutral[3] = { 0.8f, 1.0f, 0.7f };
        TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    };
    // Called before either picture's own tags, so the description lands in whichever directory is
    // written first. Below a preview the raw directory starts empty and does not repeat it.
    describeCamera();
    if (kind.preview.isValid()) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, std::uint32_t(FILETYPE_REDUCEDIMAGE));
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(kind.preview.width()));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(kind.preview.height()));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(8));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(3));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(kind.preview.height()));
        std::uint64_t below = 0;
        // One child directory is announced with offset 0 as a placeholder: libtiff makes the next
        // directory written that child and fills in its real offset.
        TIFFSetField(tif, TIFFTAG_SUBIFD, std::uint16_t(1), &below);
        std::vector<std::uint8_t> rgb;
        for (int x = 0; x < kind.preview.width(); ++x)
            rgb.insert(rgb.end(), { std::uint8_t(qRed(kPreviewColour)), std::uint8_t(qGreen(kPreviewColour)),
                                      std::uint8_t(qBlue(kPreviewColour)) });
        for (int y = 0; y < kind.preview.height(); ++y)
            TIFFWriteScanline(tif, rgb.data(), std::uint32_t(y), 0);
        // Ends the preview's directory; the tags set from here on belong to the raw picture.
        TIFFWriteDirectory(tif);
    }
    const std::uint16_t samples = kind.linear ? 3 : 1;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, std::uint32_t(0));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(size.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(size.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(16));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, std::uint16_t(kind.linear ? 34892 : PHOTOMETRIC_CFA));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(size.height()));
    if (!kind.linear) {
        const std::uint16_t dim[2] = { 2, 2 };
        const std::uint8_t pattern[4] = { 0, 1, 1, 2 }; // red, green / green, blue
        TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dim);
        TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
    }
    const std::uint32_t white = 65535;
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);

    std::vector<std::uint16_t> row(std::size_t(size.width()) * samples);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Smooth, so that demosaicing has something to get right.
            const int r = 4000 + 50000 * x / size.width(), g = 6000 + 40000 * y / size.height(),
                      b = 3000 + 30000 * (x + y) / (size.width() + size.height());
            // Red and blue are scaled by the 0.8 and 0.7 of the as-shot neutral, so balancing by
            // it brings r, g and b back. At x = y = 0, r = 4000 is stored as 3200 and b = 3000 as
            // 2100. The largest possible value stays below 46000, so the cast to 16 bits loses
            // nothing.
            const int v[3] = { int(r * 0.8), g, int(b * 0.7) };
            if (kind.linear) {
                for (int c = 0; c < 3; ++c)
                    row[std::size_t(x) * 3 + std::size_t(c)] = std::uint16_t(v[c]);
            } else {
                // The sum picks the colour the pattern above names: 0 at even x and y is red, 1 is
                // green, 2 at odd x and y is blue.
                row[std::size_t(x)] = std::uint16_t(v[(y % 2) + (x % 2)]);
            }
        }
        TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
    }
    // Closing writes the last directory, so the file must not be read before this.
    TIFFClose(tif);
    QFile file(QString::fromLocal8Bit(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QImage dcrawEmu(const QByteArray& file, const QStringList& options)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("raw.dng");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        return {};
    // Flushes the bytes before the other process opens the file.
    out.close();
    QProcess emu;
    emu.start("dcraw_emu", options + QStringList { path });
    // Also false when the program could not be started or takes over 60 seconds. Unlike a failed
    // write above, this fails the running test as well as returning a null image.
    if (!emu.waitForFinished(60000) || emu.exitCode() != 0) {
        ADD_FAILURE() << "dcraw_emu (libraw-bin, see scripts/setup.sh) did not run: "
                      << emu.readAllStandardError().toStdString();
        return {};
    }
    // The output name is the input's with .ppm added: raw.dng.ppm. If it cannot be loaded, the
    // image is null and stays null through the conversion.
    QImage developed(path + ".ppm");
    return developed.convertToFormat(QImage::Format_RGB32);
}

} // namespace fixtures
