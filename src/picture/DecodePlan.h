#pragma once

#include "PictureReader.h"
#include "RowSource.h"

#include <QIODevice>
#include <QImageIOHandler>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace thumbrix::picture {

/// Given the picture's full upright size, the smallest size the decoder may deliver it at;
/// an empty function asks for the full size.
using ReducedSize = std::function<QSize(QSize fullSize)>;

/// How a planned picture is read.
enum class DecodeWay {
    Rows, ///< row by row, never held whole
    /// held only at a reduced size: a copy the file offers, the decoder's own scale, or blocks
    /// averaged by rows
    Reduced,
    Whole, ///< held whole, at its stored size
};

/// What the reading of a picture is for.
struct DecodeWish {
    bool byRows = false; ///< its rows, where the format hands them out, rather than a picture
    ReducedSize reducedSize = {}; ///< for a picture: how small it may be held
};

/// One picture file opened and sniffed once, its header read once, and how it is read decided
/// once; the memory budget, the decoder and the rows all take their answer from here. Holds the
/// file and its reader until it is read.
struct DecodePlan {
    // Declared in the order they depend on each other: the rows go first, the file last.
    std::unique_ptr<QIODevice> file; ///< none when the caller keeps the file
    std::unique_ptr<PictureReader> reader;
    std::unique_ptr<RowSource> rows; ///< for Rows, and for Reduced without the decoder's scale

    QString error; ///< why it cannot be read; nothing else is set then
    bool tooLarge = false; ///< the error is the picture's size, judged from its header
    DecodeWay way = DecodeWay::Whole;
    QSize stored; ///< as the file stores it
    QSize upright; ///< once turned by its orientation
    QImageIOHandler::Transformations turn; ///< what turns the stored picture upright
    QByteArray iccProfile; ///< as the header tells (a picture inside another file brings its own)
    ColourModel colourModel = ColourModel::Rgb;
    /// For Reduced: the picture is held at 1/reduction of its size, rounded up; for a copy, at about
    /// that (the whole factor it is reduced by at least).
    int reduction = 1;
    /// For Reduced: by the reader (its decoder's scale, or a copy), else averaged by rows.
    bool decoderScales = false;
    QSize copy; ///< for Reduced by a copy the file offers (PictureReader::reducedSize): its size, as stored
    std::int64_t decoderMemory = 0; ///< what the decoder takes for itself, in bytes

    bool ok() const { return error.isEmpty(); }
    /// The picture held in memory, stored way round: none for Rows.
    QSize heldSize() const;
};

/// The smallest whole factor rule of every reduced read: the largest factor by which a picture
/// stored at `stored` can be reduced each way and still be at least `need`; 1 when it cannot.
int reductionFactor(QSize stored, QSize need);

/// Opens the file (a regular one only) and plans its reading.
DecodePlan planDecode(const QString& path, const DecodeWish& wish);
/// The same for an open device, which the plan keeps; or for one that outlives it.
DecodePlan planDecode(std::unique_ptr<QIODevice> file, const DecodeWish& wish);
DecodePlan planDecode(QIODevice& file, const DecodeWish& wish);

} // namespace thumbrix::picture
