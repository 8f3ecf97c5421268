#pragma once

#include <QIODevice>

#include <cstdint>
#include <memory>
#include <vector>

namespace thumbrix::picture {

/// One compressed TIFF strip decoded row by row as its bytes are read from the file, a chunk at
/// a time: for a page stored as one strip, which libtiff would read whole before its first row.
/// LZW, Deflate and PackBits, with or without horizontal differencing.
class TiffStrip {
public:
    enum class Codec { Lzw, Deflate, PackBits };
    struct Layout {
        Codec codec = Codec::Lzw;
        std::size_t rowBytes = 0; ///< one decoded row, as libtiff's scanline
        bool differenced = false; ///< predictor 2: each sample a difference from the one before
        int samples = 1; ///< a pixel's
        int bits = 8; ///< a sample's: 8 or 16 where differenced
        bool swapped = false; ///< 16-bit samples stored in the other byte order than this machine's
    };

    TiffStrip(QIODevice& file, qint64 offset, qint64 bytes, const Layout& layout);
    ~TiffStrip();

    /// The next row, as libtiff's scanline interface gives it; false when the data runs out or is
    /// damaged.
    bool readRow(unsigned char* row);
    /// Whether the file ended before the strip did (else its data is damaged, or too short for
    /// its rows).
    bool cutShort() const { return cutShort_; }

    /// Whether a strip of this compression and predictor can be read so.
    static bool reads(std::uint16_t compression, std::uint16_t predictor, int bits);

private:
    bool fill(); // the next chunk of the strip's bytes
    bool decode(unsigned char* out, std::size_t count);
    bool lzw(unsigned char* out, std::size_t count);
    bool inflate(unsigned char* out, std::size_t count);
    bool packBits(unsigned char* out, std::size_t count);
    void undoDifferences(unsigned char* row) const;

    QIODevice& file_;
    qint64 next_; // where the strip's next chunk lies in the file
    qint64 left_; // of the strip's bytes, not yet read
    Layout layout_;
    std::vector<unsigned char> chunk_;
    std::size_t at_ = 0; // in the chunk
    bool cutShort_ = false;

    // LZW: the table of strings, each a prefix code and a last byte, and what is left of the
    // string last decoded.
    struct Lzw;
    std::unique_ptr<Lzw> lzw_;
    struct Zlib;
    std::unique_ptr<Zlib> zlib_;
    int runLeft_ = 0; // PackBits: bytes of the current run still to give
    bool literal_ = false;
    unsigned char runByte_ = 0;
};

} // namespace thumbrix::picture
