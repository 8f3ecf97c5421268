#include "DibRows.h"

#include "CannotRead.h"

#include <QCoreApplication>

#include <bit>
#include <cstring>

namespace thumbrix::picture {

namespace {

// Large enough that the RLE data is read in few pieces.
constexpr std::size_t kRleChunk = 64 * 1024;

// v of a field whose largest value is `most`, on the scale 0–255, to nearest. 2·most is odd·2,
// so no value falls halfway.
inline std::uint32_t widened(std::uint32_t v, std::uint32_t most)
{
    return std::uint32_t((std::uint64_t(v) * 510 + most) / (2 * std::uint64_t(most)));
}

// Written over every pixel that an RLE picture leaves out: transparent.
constexpr std::uint32_t kLeftOut = 0;

} // namespace

DibRows::DibRows(QIODevice& file, qint64 offset, DibFormat format)
    : file_(file)
    , format_(std::move(format))
{
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t m = format_.masks[i];
        const int shift = m == 0 ? 0 : std::countr_zero(m);
        fields_[i] = { m, shift, m >> shift };
    }
    const int bits = format_.bits;
    if (bits <= 8) {
        colours_.resize(std::size_t(1) << bits);
        for (std::size_t i = 0; i < colours_.size(); ++i)
            colours_[i] = format_.palette[i] | 0xFF000000u;
    } else if (bits == 16) {
        colours_.resize(65536);
        for (std::uint32_t v = 0; v < 65536; ++v)
            widen(v, reinterpret_cast<unsigned char*>(&colours_[v]));
    }
    plain32_ = bits == 32 && format_.masks[0] == 0xFF0000 && format_.masks[1] == 0xFF00
        && format_.masks[2] == 0xFF && (format_.masks[3] == 0 || format_.masks[3] == 0xFF000000u);
    row_.resize(rle() ? kRleChunk : std::size_t(format_.stride()));
    if (!file_.seek(offset))
        fail(cannotRead(file_));
}

std::int64_t DibRows::workingMemory(const DibFormat& format)
{
    const bool rle = format.coding == DibCoding::Rle8 || format.coding == DibCoding::Rle4;
    return (rle ? std::int64_t(kRleChunk) : format.stride()) + (format.bits == 16 ? 65536 * 4 : 1024);
}

bool DibRows::fail(QString why)
{
    if (error_.isEmpty())
        error_ = std::move(why);
    return false;
}

// One pixel of 16 or 32 bits, by its masks, into blue, green, red, alpha.
void DibRows::widen(std::uint32_t p, unsigned char* out) const
{
    static constexpr int kOrder[4] = { 2, 1, 0, 3 }; // red, green, blue, alpha to their bytes
    for (std::size_t i = 0; i < 4; ++i) {
        const Field& f = fields_[i];
        std::uint32_t v;
        if (f.mask == 0)
            v = i == 3 ? 255 : 0;
        else
            v = f.most == 255 ? (p & f.mask) >> f.shift : widened((p & f.mask) >> f.shift, f.most);
        out[kOrder[i]] = std::uint8_t(v);
    }
}

bool DibRows::readRow(unsigned char* pixels)
{
    if (!error_.isEmpty())
        return false;
    return rle() ? readRle(pixels) : readPlain(pixels);
}

bool DibRows::skipRow()
{
    if (!error_.isEmpty())
        return false;
    if (rle()) {
        // The codes must be followed to know where the next row starts.
        skipped_.resize(std::size_t(format_.width) * 4);
        return readRle(skipped_.data());
    }
    if (!file_.seek(file_.pos() + format_.stride()))
        return fail(cannotRead(file_));
    return true;
}

bool DibRows::readPlain(unsigned char* pixels)
{
    const qint64 stride = format_.stride();
    // A read may stop short of the row before the error that stopped it is reported.
    for (qint64 have = 0; have < stride;) {
        const qint64 got = file_.read(reinterpret_cast<char*>(row_.data()) + have, stride - have);
        if (got <= 0)
            return fail(got < 0
                    ? cannotRead(file_)
                    : QCoreApplication::translate("picture", "the file is shorter than its header says"));
        have += got;
    }
    const unsigned char* in = row_.data();
    const int width = int(format_.width);
    auto* out = reinterpret_cast<std::uint32_t*>(pixels);
    switch (format_.bits) {
    case 1:
    case 2:
    case 4: {
        const int bits = format_.bits, perByte = 8 / bits, top = 8 - bits;
        const unsigned valueMask = (1u << bits) - 1;
        for (int x = 0; x < width; ++x) {
            const unsigned byte = in[x / perByte];
            out[x] = colours_[(byte >> (top - (x % perByte) * bits)) & valueMask];
        }
        break;
    }
    case 8:
        for (int x = 0; x < width; ++x)
            out[x] = colours_[in[x]];
        break;
    case 16:
        for (int x = 0; x < width; ++x)
            out[x] = colours_[in[2 * x] | (unsigned(in[2 * x + 1]) << 8)];
        break;
    case 24:
        for (int x = 0; x < width; ++x, in += 3, pixels += 4) {
            pixels[0] = in[0];
            pixels[1] = in[1];
            pixels[2] = in[2];
            pixels[3] = 0xFF;
        }
        break;
    default:
        if (plain32_) {
            std::memcpy(pixels, in, std::size_t(width) * 4);
            if (!format_.hasAlpha())
                for (int x = 0; x < width; ++x)
                    pixels[4 * x + 3] = 0xFF;
        } else {
            for (int x = 0; x < width; ++x) {
                std::uint32_t p;
                std::memcpy(&p, in + 4 * x, 4);
                widen(p, pixels + 4 * x);
            }
        }
        break;
    }
    return true;
}

// The next byte of the RLE data; -1 at its end, or when the file cannot be read (error_ says so).
int DibRows::nextByte()
{
    if (ahead_ == held_) {
        if (dataEnded_)
            return -1;
        const qint64 got = file_.read(reinterpret_cast<char*>(row_.data()), qint64(row_.size()));
        if (got < 0)
            fail(cannotRead(file_));
        if (got <= 0) {
            dataEnded_ = true;
            return -1;
        }
        ahead_ = 0;
        held_ = std::size_t(got);
    }
    return row_[ahead_++];
}

bool DibRows::readRle(unsigned char* pixels)
{
    const std::int64_t width = format_.width;
    auto* out = reinterpret_cast<std::uint32_t*>(pixels);
    std::fill(out, out + width, kLeftOut);
    if (pictureEnded_)
        return true;
    if (emptyRows_ > 0) {
        --emptyRows_;
        return true;
    }
    const bool four = format_.coding == DibCoding::Rle4;
    const QString endsEarly
        = QCoreApplication::translate("picture", "an RLE%1 picture whose data ends early").arg(four ? 4 : 8);
    std::int64_t x = startX_;
    startX_ = 0;
    // Pixels beyond the row's end are dropped, never carried into the next row.
    const auto put = [&](unsigned index) {
        if (x < width)
            out[x] = colours_[index];
        ++x;
    };
    for (;;) {
        const int count = nextByte();
        const int code = count < 0 ? -1 : nextByte();
        if (code < 0) {
            if (!error_.isEmpty())
                return false;
            // The last row may stop without its end-of-line code; none may stop before its end.
            if (x >= width) {
                pictureEnded_ = true;
                return true;
            }
            return fail(endsEarly);
        }
        if (count > 0) {
            // A run: one colour, or two by turns.
            const std::uint32_t first = colours_[four ? unsigned(code) >> 4 : unsigned(code)];
            const std::uint32_t second = four ? colours_[unsigned(code) & 15] : first;
            const std::int64_t end = std::min<std::int64_t>(x + count, width);
            for (std::int64_t i = x; i < end; ++i)
                out[i] = (i - x) % 2 == 0 ? first : second;
            x += count;
            continue;
        }
        switch (code) {
        case 0: // end of the row
            return true;
        case 1: // end of the picture: the rest is left out
            pictureEnded_ = true;
            return true;
        case 2: { // a jump right and down; what it passes over is left out
            const int dx = nextByte();
            const int dy = dx < 0 ? -1 : nextByte();
            if (dy < 0)
                return error_.isEmpty() ? fail(endsEarly) : false;
            x += dx;
            if (dy == 0)
                continue;
            emptyRows_ = dy - 1;
            startX_ = std::min(x, width);
            return true;
        }
        default: { // `code` pixels given one by one, padded to a whole 16-bit word
            const int bytes = four ? (code + 1) / 2 : code;
            const std::size_t padded = std::size_t(bytes + bytes % 2);
            if (!four && held_ - ahead_ >= padded) { // all at hand, as they mostly are
                const unsigned char* in = row_.data() + ahead_;
                const std::int64_t end = std::min<std::int64_t>(x + code, width);
                for (std::int64_t i = x; i < end; ++i)
                    out[i] = colours_[in[i - x]];
                x += code;
                ahead_ += padded;
                continue;
            }
            for (int i = 0; i < bytes; ++i) {
                const int v = nextByte();
                if (v < 0)
                    return error_.isEmpty() ? fail(endsEarly) : false;
                if (four) {
                    put(unsigned(v) >> 4);
                    if (2 * i + 1 < code)
                        put(unsigned(v) & 15);
                } else {
                    put(unsigned(v));
                }
            }
            if (bytes % 2 == 1 && nextByte() < 0 && !error_.isEmpty())
                return false;
        }
        }
    }
}

} // namespace thumbrix::picture
