#pragma once

#include "DibFormat.h"
#include "RowSource.h"

#include <QIODevice>

#include <array>
#include <cstdint>
#include <vector>

namespace thumbrix::picture {

/// The rows of an uncompressed or RLE bitmap, in the order the file holds them, each read from
/// the file as it is asked for: memory follows the width. Colour fields of any width are
/// widened to 0–255 by scaling, to nearest (31 of 5 bits gives 255), and so is alpha. Pixels an
/// RLE picture leaves out (by a jump, an early end of line or of the picture) are transparent.
class DibRows final : public RowSource {
public:
    /// `file` outlives the rows; the pixel data begins at `offset`.
    DibRows(QIODevice& file, qint64 offset, DibFormat format);

    QSize storedSize() const override { return { int(format_.width), int(format_.height) }; }
    bool bottomUp() const override { return format_.bottomUp; }
    bool hasAlpha() const override { return format_.hasAlpha() || rle(); }
    bool readRow(unsigned char* pixels) override;
    bool skipRow() override;
    QString error() const override { return error_; }

    /// What the rows take besides the caller's row, in bytes.
    static std::int64_t workingMemory(const DibFormat& format);

private:
    bool rle() const { return format_.coding == DibCoding::Rle8 || format_.coding == DibCoding::Rle4; }
    bool readPlain(unsigned char* pixels);
    bool readRle(unsigned char* pixels);
    int nextByte();
    void widen(std::uint32_t pixel, unsigned char* out) const;
    bool fail(QString why);

    QIODevice& file_;
    DibFormat format_;
    std::vector<unsigned char> row_; ///< one stored row, or the RLE data read ahead
    std::vector<unsigned char> skipped_; ///< where an RLE row no one needs is decoded
    std::vector<std::uint32_t> colours_; ///< a pixel's colour by its value: palette, or 16-bit pixels
    struct Field {
        std::uint32_t mask;
        int shift;
        std::uint32_t most; ///< the field's largest value
    };
    std::array<Field, 4> fields_ {};
    bool plain32_ = false; ///< 32 bits with the usual masks: copied as they are
    // RLE: where the data stands, and what the last code left for the rows to come.
    std::size_t ahead_ = 0;
    std::size_t held_ = 0;
    bool dataEnded_ = false;
    bool pictureEnded_ = false;
    std::int64_t emptyRows_ = 0;
    std::int64_t startX_ = 0;
    QString error_;
};

} // namespace thumbrix::picture
