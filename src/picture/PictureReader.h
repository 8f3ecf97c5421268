#pragma once

#include "RowSource.h"

#include <QByteArray>
#include <QImage>
#include <QIODevice>
#include <QImageIOHandler>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

namespace thumbrix::picture {

/// The colour model of a picture's pixels as its file stores them, for the colour step, which
/// alone turns them into RGB. The rows and pictures a reader hands out hold, in each pixel's
/// four bytes: for RGB blue, green, red and alpha or spare; for grey the grey three times, or a
/// Grayscale8 picture; for CMYK cyan, magenta, yellow and black, 0 for no ink and 255 for full
/// ink (a format that stores them inverted turns them back), in an RGB32 picture.
enum class ColourModel { Rgb, Grey, Cmyk };

/// One picture file opened by the reader of its format: its header is read, no pixel yet.
/// Every reader answers in the same order: size, orientation and profile, then the pixels, by
/// rows where the format allows it or whole. Orientation and colour are applied after the
/// reader, in one place, never inside it.
class PictureReader {
public:
    virtual ~PictureReader() = default;

    /// The picture as stored, before it is turned upright.
    virtual QSize storedSize() const = 0;
    /// What turns the stored picture upright (the format's orientation tag or transform).
    virtual QImageIOHandler::Transformations transformation() const { return {}; }
    /// The embedded ICC profile; empty when the file has none.
    virtual QByteArray iccProfile() const { return {}; }
    /// The colour model of the pixels handed out, which the profile must speak of.
    virtual ColourModel colourModel() const { return ColourModel::Rgb; }

    /// The rows, when this file can be read row by row; none when it must be read whole. Taken
    /// once: the reader is spent afterwards.
    virtual std::unique_ptr<RowSource> takeRows() { return nullptr; }
    /// What the decoder takes for itself while it hands out rows, in bytes.
    virtual std::int64_t workingMemory() const { return 0; }

    /// The whole picture as stored: RGB32, or ARGB32 (not premultiplied) when it has
    /// transparent parts. A null image when it cannot be read; error() says why. Throws
    /// std::bad_alloc when memory runs short.
    virtual QImage readWhole() = 0;
    /// The largest scale, at most `factor`, by which the format's own decoder can deliver the
    /// picture reduced (at 1/scale of its size each way, rounded up) at little cost; 1 when it
    /// cannot.
    virtual int decoderScale(int factor) const
    {
        (void)factor;
        return 1;
    }
    /// The whole picture at 1/scale of its size, for a scale that decoderScale gave; as readWhole.
    virtual QImage readScaled(int scale) { return scale == 1 ? readWhole() : QImage(); }
    /// The smallest reduced copy of the picture that the file holds or its decoder makes at little
    /// cost (a thumbnail kept beside it, a reduced-resolution page, a decoder that scales to any
    /// size), at least `need` each way and smaller than the picture, as stored: the same picture,
    /// turned upright by transformation() like it; an empty size when there is none. Asked before
    /// the rows are taken, and only when decoderScale gives 1.
    virtual QSize reducedSize(QSize need)
    {
        (void)need;
        return {};
    }
    /// The copy reducedSize found, as readWhole; iccProfile() then speaks of it.
    virtual QImage readReduced() { return {}; }
    /// Why the file could not be opened or read, for a user to read; empty while all is well.
    virtual QString error() const = 0;
};

/// A format that a reader of this folder reads: the first bytes that claim a file for it (the
/// extension only decides whether a file is taken at all), and how it is opened.
struct PictureFormat {
    const char* name; ///< short, lower case: "png"
    bool (*accepts)(const QByteArray& head); ///< given the file's first kFormatHeadBytes bytes, or all of a shorter file
    /// Reads the header; the file outlives the reader and the rows it hands out.
    std::unique_ptr<PictureReader> (*open)(QIODevice& file);
};

/// How many of a file's first bytes a format's `accepts` is given.
inline constexpr qint64 kFormatHeadBytes = 64;

/// A picture file of at most this many bytes (an icon, a thumbnail, a small web picture) is read
/// whole before its reader sees it; a larger one is read from the file as its reader asks.
inline constexpr qint64 kReadWholeBytes = qint64(1) << 20;

/// The format whose first bytes `head` shows; none for a file no reader claims.
const PictureFormat* formatOf(const QByteArray& head);

} // namespace thumbrix::picture
