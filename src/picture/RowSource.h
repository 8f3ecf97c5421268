#pragma once

#include <QSize>
#include <QString>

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
};

} // namespace thumbrix::picture
