#pragma once

#include <QSize>
#include <QString>

#include <vector>

namespace thumbrix::picture {

/// A picture file read one row at a time, as its rows are stored, without holding the picture.
/// Each row is the stored width of 32-bit pixels in the byte order blue, green, red, spare.
class RowSource {
public:
    virtual ~RowSource() = default;

    /// The picture as stored: the width of a row and the number of rows.
    virtual QSize storedSize() const = 0;
    /// Whether the rows come bottom row first.
    virtual bool bottomUp() const { return false; }
    /// Whether the spare byte of each row is the pixel's alpha (0 transparent to 255 opaque, not
    /// premultiplied), to be laid over the background after the reader; otherwise it means
    /// nothing.
    virtual bool hasAlpha() const { return false; }
    /// Reads the next row into `pixels`; false when the file turns out unreadable (error() says
    /// why), after which nothing more is read.
    virtual bool readRow(unsigned char* pixels) = 0;
    /// Passes over the next row, which no one needs; the pixels need not be made.
    virtual bool skipRow() = 0;
    virtual QString error() const = 0;

    /// Pixels `first` to `first + count - 1` of a row.
    struct Run {
        int first = 0;
        int count = 0;
    };
    /// Says that only the pixels in `runs` (in order, apart) of the rows read from now on are
    /// looked at, so that a step after the reader may leave the others as they are.
    virtual void readOnly(std::vector<Run> runs) { (void)runs; }
};

} // namespace thumbrix::picture
