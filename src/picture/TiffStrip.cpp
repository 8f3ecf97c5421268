#include "TiffStrip.h"

#include <tiff.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace thumbrix::picture {

namespace {

// Read from the file this much at a time: what is held of the strip besides its decoder.
constexpr qint64 kChunkBytes = qint64(1) << 20;

constexpr int kClear = 256, kEnd = 257, kFirstFree = 258, kMostCodes = 4096;

} // namespace

struct TiffStrip::Lzw {
    // A string: its first eight bytes (all of it when shorter, the first in the lowest byte), and
    // for a longer one the code of all but its last byte, and that byte.
    struct Entry {
        std::uint64_t head = 0;
        std::uint16_t prefix = 0;
        std::uint16_t length = 0;
        unsigned char last = 0;
    };
    // One more than the codes: once the table is full, each code's new string is written past
    // its end and kept nowhere, which spares the loop a test.
    std::array<Entry, kMostCodes + 1> table {};
    int free = kFirstFree;
    int width = 9;
    int previous = -1; // the code before, none just after a clear code
    std::uint64_t bits = 0; // read ahead, most significant first
    int held = 0; // of them
    bool ended = false;
    std::array<unsigned char, kMostCodes> string {}; // the string last decoded
    int stringLength = 0;
    int stringGiven = 0; // of it, already handed out

    Lzw()
    {
        for (int i = 0; i < 256; ++i)
            table[std::size_t(i)] = { std::uint64_t(i), 0, 1, static_cast<unsigned char>(i) };
    }
};

namespace {

// A string's first eight bytes to `to`, as one store where the machine keeps the lowest byte first.
void putHead(unsigned char* to, std::uint64_t head)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(to, &head, 8);
    } else {
        for (int i = 0; i < 8; ++i)
            to[i] = static_cast<unsigned char>(head >> (8 * i));
    }
}

} // namespace

struct TiffStrip::Zlib {
    z_stream stream {};
    bool open = false;
    ~Zlib()
    {
        if (open)
            inflateEnd(&stream);
    }
};

TiffStrip::TiffStrip(QIODevice& file, qint64 offset, qint64 bytes, const Layout& layout)
    : file_(file)
    , next_(offset)
    , left_(bytes)
    , layout_(layout)
{
    if (layout_.codec == Codec::Lzw) {
        lzw_ = std::make_unique<Lzw>();
    } else if (layout_.codec == Codec::Deflate) {
        zlib_ = std::make_unique<Zlib>();
        if (inflateInit(&zlib_->stream) != Z_OK)
            throw std::bad_alloc();
        zlib_->open = true;
    }
}

TiffStrip::~TiffStrip() = default;

bool TiffStrip::reads(std::uint16_t compression, std::uint16_t predictor, int bits)
{
    const bool codec = compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE
        || compression == COMPRESSION_DEFLATE || compression == COMPRESSION_PACKBITS;
    return codec && (predictor == PREDICTOR_NONE || (predictor == PREDICTOR_HORIZONTAL && (bits == 8 || bits == 16)));
}

bool TiffStrip::fill()
{
    if (left_ <= 0 || !file_.seek(next_))
        return false;
    const qint64 want = std::min(left_, kChunkBytes);
    chunk_.resize(std::size_t(want));
    const qint64 got = file_.read(reinterpret_cast<char*>(chunk_.data()), want);
    if (got <= 0) {
        cutShort_ = true;
        return false;
    }
    chunk_.resize(std::size_t(got));
    next_ += got;
    left_ -= got;
    at_ = 0;
    return true;
}

bool TiffStrip::lzw(unsigned char* out, std::size_t count)
{
    Lzw& z = *lzw_;
    // What is left of the last string first.
    if (z.stringGiven < z.stringLength) {
        const std::size_t n = std::min(count, std::size_t(z.stringLength - z.stringGiven));
        std::memcpy(out, z.string.data() + z.stringGiven, n);
        z.stringGiven += int(n);
        out += n;
        count -= n;
    }
    if (count == 0)
        return true;
    if (z.ended)
        return false;
    // The decoder's state in locals for the loop: every byte stored through `out` could change
    // any member, to the compiler's mind, and would have them all read again.
    Lzw::Entry* const table = z.table.data();
    unsigned char* const end = out + count;
    std::uint64_t bits = z.bits;
    int held = z.held;
    int width = z.width;
    int free = z.free;
    int previous = z.previous;
    // The previous code's string, for the one the next code adds.
    std::uint64_t previousHead = previous >= 0 ? table[previous].head : 0;
    std::size_t previousLength = previous >= 0 ? table[previous].length : 0;
    int mask = (1 << width) - 1;
    const unsigned char* in = chunk_.data() + at_;
    const unsigned char* inEnd = chunk_.data() + chunk_.size();
    bool ok = true;
    while (out < end) {
        if (held < width) {
            if (inEnd - in >= 8) {
                // Eight bytes at once, most significant first; as many whole ones kept as fit.
                std::uint64_t word;
                std::memcpy(&word, in, 8);
                if constexpr (std::endian::native == std::endian::little)
                    word = __builtin_bswap64(word);
                const int take = (63 - held) >> 3; // 6 or 7: a code's bits are wanting
                bits = bits << (8 * take) | word >> (64 - 8 * take);
                held += 8 * take;
                in += take;
            } else {
                while (held <= 56) {
                    if (in == inEnd) {
                        at_ = chunk_.size();
                        if (!fill())
                            break;
                        in = chunk_.data();
                        inEnd = in + chunk_.size();
                    }
                    bits = bits << 8 | *in++;
                    held += 8;
                }
                if (held < width) {
                    ok = false;
                    break;
                }
            }
        }
        const int code = int(bits >> (held - width)) & mask;
        held -= width;
        if (unsigned(code - kClear) < 2) [[unlikely]] {
            if (code == kEnd) {
                z.ended = true;
                ok = false;
                break;
            }
            free = kFirstFree;
            width = 9;
            mask = (1 << width) - 1;
            previous = -1;
            continue;
        }
        if (previous >= 0) [[likely]] {
            // A code beyond the table is damage; the one just beyond it is the previous string
            // and its own first byte.
            if (code > free) [[unlikely]] {
                ok = false;
                break;
            }
            const std::uint64_t firstByte = (code < free ? table[code].head : previousHead) & 0xFF;
            table[free] = { previousLength < 8 ? previousHead | firstByte << (8 * previousLength) : previousHead,
                std::uint16_t(previous), std::uint16_t(previousLength + 1), static_cast<unsigned char>(firstByte) };
            free += free < kMostCodes;
            // One code early, as every TIFF writer widens.
            if (free == mask && width < 12) [[unlikely]]
                mask = (1 << ++width) - 1;
        } else if (code >= 256) {
            ok = false;
            break;
        }
        previous = code;
        if (code < 256) {
            *out++ = static_cast<unsigned char>(code);
            previousHead = std::uint64_t(code);
            previousLength = 1;
            continue;
        }
        const Lzw::Entry* e = &table[code];
        const std::size_t length = e->length;
        previousHead = e->head;
        previousLength = length;
        const std::size_t room = std::size_t(end - out);
        if (room >= 8 && length <= room) [[likely]] {
            // Its head in one store (what it writes past a short string, the next codes write
            // over), then any bytes beyond, backwards from its last.
            putHead(out, e->head);
            for (unsigned char* p = out + length; p != out + 8 && length > 8; e = &table[e->prefix])
                *--p = e->last;
            out += length;
            continue;
        }
        // Near the row's end: straight into it when the string fits, else through the spare string.
        unsigned char* const to = length <= room ? out : z.string.data();
        std::size_t left = length;
        for (; left > 8; e = &table[e->prefix])
            to[--left] = e->last;
        for (std::size_t i = 0; i < left; ++i)
            to[i] = static_cast<unsigned char>(e->head >> (8 * i));
        if (to == out) {
            out += length;
        } else {
            std::memcpy(out, to, room);
            z.stringLength = int(length);
            z.stringGiven = int(room);
            out = end;
        }
    }
    z.bits = bits;
    z.held = held;
    z.width = width;
    z.free = free;
    z.previous = previous;
    at_ = std::size_t(in - chunk_.data());
    return ok;
}

bool TiffStrip::inflate(unsigned char* out, std::size_t count)
{
    z_stream& s = zlib_->stream;
    s.next_out = out;
    s.avail_out = uInt(count);
    while (s.avail_out > 0) {
        if (s.avail_in == 0) {
            if (at_ >= chunk_.size() && !fill())
                return false;
            s.next_in = chunk_.data() + at_;
            s.avail_in = uInt(chunk_.size() - at_);
            at_ = chunk_.size();
        }
        const int result = ::inflate(&s, Z_NO_FLUSH);
        if (result == Z_MEM_ERROR)
            throw std::bad_alloc();
        if (result == Z_STREAM_END && s.avail_out > 0)
            return false;
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return false;
    }
    return true;
}

bool TiffStrip::packBits(unsigned char* out, std::size_t count)
{
    const auto nextByte = [this](unsigned char& b) {
        if (at_ >= chunk_.size() && !fill())
            return false;
        b = chunk_[at_++];
        return true;
    };
    while (count > 0) {
        if (runLeft_ > 0) {
            if (literal_) {
                if (!nextByte(*out))
                    return false;
            } else {
                *out = runByte_;
            }
            ++out;
            --count;
            --runLeft_;
            continue;
        }
        unsigned char header;
        if (!nextByte(header))
            return false;
        const int n = static_cast<signed char>(header);
        if (n >= 0) {
            literal_ = true;
            runLeft_ = n + 1;
        } else if (n != -128) {
            literal_ = false;
            runLeft_ = 1 - n;
            if (!nextByte(runByte_))
                return false;
        }
    }
    return true;
}

bool TiffStrip::decode(unsigned char* out, std::size_t count)
{
    switch (layout_.codec) {
    case Codec::Lzw:
        return lzw(out, count);
    case Codec::Deflate:
        return inflate(out, count);
    case Codec::PackBits:
        return packBits(out, count);
    }
    return false;
}

// As libtiff gives the row: 16-bit samples in this machine's order, then the differences summed.
void TiffStrip::undoDifferences(unsigned char* row) const
{
    const std::size_t s = std::size_t(layout_.samples);
    if (layout_.bits == 16) {
        const std::size_t n = layout_.rowBytes / 2;
        std::vector<std::uint16_t> v(n);
        std::memcpy(v.data(), row, n * 2);
        if (layout_.swapped)
            for (std::uint16_t& x : v)
                x = std::uint16_t(x << 8 | x >> 8);
        if (layout_.differenced)
            for (std::size_t i = s; i < n; ++i)
                v[i] = std::uint16_t(v[i] + v[i - s]);
        std::memcpy(row, v.data(), n * 2);
    } else if (layout_.differenced) {
        for (std::size_t i = s; i < layout_.rowBytes; ++i)
            row[i] = static_cast<unsigned char>(row[i] + row[i - s]);
    }
}

bool TiffStrip::readRow(unsigned char* row)
{
    // Each row is packed by itself: a run said to go on past its row ends there (what is left
    // of a literal run is read as the next row's codes), as libtiff reads it.
    runLeft_ = 0;
    if (!decode(row, layout_.rowBytes))
        return false;
    undoDifferences(row);
    return true;
}

} // namespace thumbrix::picture
