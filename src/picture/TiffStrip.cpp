#include "TiffStrip.h"

#include <tiff.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace thumbrix::picture {

namespace {

// Read from the file this much at a time: what is held of the strip besides its decoder.
constexpr qint64 kChunkBytes = qint64(1) << 20;

constexpr int kClear = 256, kEnd = 257, kFirstFree = 258, kMostCodes = 4096;

} // namespace

struct TiffStrip::Lzw {
    // Side by side, for the walk down a string's prefixes.
    struct Entry {
        std::uint16_t prefix = 0;
        std::uint16_t length = 0;
        unsigned char last = 0;
        unsigned char first = 0;
    };
    std::array<Entry, kMostCodes> table {};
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
            table[std::size_t(i)] = { 0, 1, static_cast<unsigned char>(i), static_cast<unsigned char>(i) };
    }
};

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
    std::uint64_t bits = z.bits;
    int held = z.held;
    while (count > 0) {
        if (z.ended)
            return false;
        if (held < z.width) {
            // As many whole bytes as the word takes.
            while (held <= 56) {
                if (at_ >= chunk_.size() && !fill())
                    break;
                bits = bits << 8 | chunk_[at_++];
                held += 8;
            }
            if (held < z.width) {
                z.bits = bits;
                z.held = held;
                return false;
            }
        }
        const int code = int((bits >> (held - z.width)) & ((1u << z.width) - 1));
        held -= z.width;
        if (code == kClear) {
            z.free = kFirstFree;
            z.width = 9;
            z.previous = -1;
            continue;
        }
        if (code == kEnd) {
            z.ended = true;
            continue;
        }
        if (z.previous < 0) {
            if (code >= 256)
                return false;
        } else {
            // A code beyond the table, or the next one when the table is full, is damage.
            if (code > z.free || (code == z.free && z.free >= kMostCodes))
                return false;
            // A code not yet in the table is the previous string and its own first byte.
            const Lzw::Entry& before = z.table[std::size_t(z.previous)];
            const unsigned char firstByte = code < z.free ? z.table[std::size_t(code)].first : before.first;
            if (z.free < kMostCodes) {
                z.table[std::size_t(z.free)]
                    = { std::uint16_t(z.previous), std::uint16_t(before.length + 1), firstByte, before.first };
                ++z.free;
                // One code early, as every TIFF writer widens.
                if (z.free >= (1 << z.width) - 1 && z.width < 12)
                    ++z.width;
            }
        }
        z.previous = code;
        const Lzw::Entry* e = &z.table[std::size_t(code)];
        const int length = e->length;
        if (length == 1) {
            *out++ = e->last;
            --count;
            continue;
        }
        // Straight into the row when it fits, else through the spare string.
        unsigned char* to = std::size_t(length) <= count ? out : z.string.data();
        for (int i = length - 1;; --i) {
            to[i] = e->last;
            if (i == 0)
                break;
            e = &z.table[e->prefix];
        }
        if (to == out) {
            out += length;
            count -= std::size_t(length);
        } else {
            std::memcpy(out, to, count);
            z.stringLength = length;
            z.stringGiven = int(count);
            count = 0;
        }
    }
    z.bits = bits;
    z.held = held;
    return true;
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
