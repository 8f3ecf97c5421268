/*
 * Reads plain BMP pixels one row at a time into four-byte pixels. Opening checks the header and
 * leaves the file at its first stored row; reading and skipping each move it on by one stride, so
 * the two can be mixed in any order. The first failure is kept as the error text, and from then on
 * both calls return false.
 */
#include "BmpRowSource.h"

#include "StreamLimits.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstring>

namespace thumbrix::picture {

namespace {

// Reads the low byte first: the bytes 36 00 00 00 (hex) give 54. The caller keeps at + bytes
// within the array.
std::uint32_t le(const QByteArray& b, int at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

} // namespace

BmpRowSource::Opened BmpRowSource::open(std::unique_ptr<QIODevice> file)
{
    const QByteArray head = file->peek(54);
    if (head.size() < 54 || !head.startsWith("BM"))
        return {};
    const std::uint32_t offset = le(head, 10, 4);
    const std::uint32_t headerSize = le(head, 14, 4);
    const auto width = std::int32_t(le(head, 18, 4));
    const auto height = std::int32_t(le(head, 22, 4));
    const std::uint32_t planes = le(head, 26, 2), bits = le(head, 28, 2), compression = le(head, 30, 4);
    // Only the plain kinds: a 32-bit file with a longer header may carry an alpha mask, which the
    // whole-picture reader lays over the background.
    const bool plain = compression == 0 && planes == 1
        && ((bits == 24 && (headerSize == 40 || headerSize == 108 || headerSize == 124))
            || (bits == 32 && headerSize == 40));
    // The lowest 32-bit height has no positive counterpart that fits the int sides of a QSize.
    // Pixel data may not begin inside the headers.
    if (!plain || width <= 0 || height == 0 || height == INT32_MIN || offset < 14 + headerSize)
        return {};
    const std::int64_t rows = height < 0 ? -std::int64_t(height) : height;
    // The size goes back without a source, which tells the caller this case from the other
    // refusals, where both are empty.
    if (!fitsStreamLimits(width, rows))
        return { nullptr, QSize(width, int(rows)) };
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) /
    // 32 = 4, so 16 bytes, the last one padding.
    const qint64 stride = ((qint64(width) * bits + 31) / 32) * 4;
    if (offset + stride * rows > file->size() || !file->seek(offset))
        return {};

    std::unique_ptr<BmpRowSource> source(new BmpRowSource());
    source->file_ = std::move(file);
    source->size_ = QSize(width, int(rows));
    source->bottomUp_ = height > 0;
    source->bytesPerPixel_ = int(bits / 8);
    source->stride_ = stride;
    source->row_.resize(std::size_t(stride));
    return { std::move(source), std::nullopt };
}

bool BmpRowSource::readRow(unsigned char* pixels)
{
    if (!error_.isEmpty())
        return false;
    // A read may stop short of the row before the error that stopped it is reported.
    for (qint64 have = 0; have < stride_;) {
        const qint64 got = file_->read(reinterpret_cast<char*>(row_.data()) + have, stride_ - have);
        if (got <= 0) {
            error_ = got < 0 ? QCoreApplication::translate("picture", "the file cannot be read (%1)").arg(file_->errorString())
                             : QCoreApplication::translate("picture", "the file is shorter than its header says");
            return false;
        }
        have += got;
    }
    const unsigned char* in = row_.data();
    if (bytesPerPixel_ == 4) {
        // The fourth byte is copied as the file has it, whereas the 24-bit loop below writes 255.
        std::memcpy(pixels, in, std::size_t(size_.width()) * 4);
        return true;
    }
    for (int x = 0; x < size_.width(); ++x, in += 3, pixels += 4) {
        pixels[0] = in[0];
        pixels[1] = in[1];
        pixels[2] = in[2];
        pixels[3] = 0xFF;
    }
    return true;
}

bool BmpRowSource::skipRow()
{
    if (!error_.isEmpty())
        return false;
    if (!file_->seek(file_->pos() + stride_)) {
        error_ = QCoreApplication::translate("picture", "the file cannot be read (%1)").arg(file_->errorString());
        return false;
    }
    return true;
}

} // namespace thumbrix::picture
