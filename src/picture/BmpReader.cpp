#include "BmpReader.h"

#include "CannotRead.h"
#include "DibFormat.h"
#include "DibRows.h"
#include "EmbeddedPng.h"
#include "JpegEnd.h"
#include "JpegRowSource.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <new>

namespace thumbrix::picture {

namespace {

constexpr qint64 kFileHeaderBytes = 14;

class BmpReader final : public PictureReader {
public:
    explicit BmpReader(QIODevice& file);

    QSize storedSize() const override { return size_; }
    std::unique_ptr<RowSource> takeRows() override;
    std::int64_t workingMemory() const override { return DibRows::workingMemory(format_); }
    QImage readWhole() override;
    QString error() const override { return error_; }
    // The header's; an embedded picture's own, once it is read, where it has one.
    QByteArray iccProfile() const override { return profile_; }
    ColourModel colourModel() const override { return model_; }

private:
    bool byRows() const { return format_.coding != DibCoding::Jpeg && format_.coding != DibCoding::Png; }
    void readProfile();
    bool shorterThanStated();
    QImage embedded();

    QIODevice& file_;
    DibFormat format_;
    qint64 dataOffset_ = 0;
    QByteArray embedded_; ///< an embedded JPEG or PNG file
    QSize size_;
    QString error_;
    QByteArray profile_;
    ColourModel model_ = ColourModel::Rgb;
};

BmpReader::BmpReader(QIODevice& file)
    : file_(file)
{
    if (!file_.seek(0)) {
        error_ = cannotRead(file_);
        return;
    }
    const QByteArray head = file_.read(kFileHeaderBytes);
    if (head.size() < kFileHeaderBytes) {
        error_ = QCoreApplication::translate("picture", "the BMP file is cut short inside its header");
        return;
    }
    const std::uint32_t offset = qFromLittleEndian<quint32>(head.constData() + 10);
    const QByteArray dib = file_.read(kMostDibHeaderBytes);
    const std::uint32_t headerSize = dib.size() >= 4 ? qFromLittleEndian<quint32>(dib.constData()) : 0;
    // The palette ends where the pixel data begins. A file that says its data begins inside the
    // header is taken to mean right behind it and its palette.
    const bool offsetSound = offset >= kFileHeaderBytes + qint64(headerSize);
    ParsedDib parsed = parseDib(offsetSound ? dib.left(qsizetype(offset - kFileHeaderBytes)) : dib, false);
    if (!parsed.error.isEmpty()) {
        error_ = parsed.error;
        return;
    }
    format_ = std::move(parsed.format);
    dataOffset_ = offsetSound ? qint64(offset) : kFileHeaderBytes + format_.headerBytes;
    size_ = QSize(int(std::min<std::int64_t>(format_.width, std::numeric_limits<int>::max())),
        int(std::min<std::int64_t>(format_.height, std::numeric_limits<int>::max())));
    readProfile();
    if (byRows())
        return;

    // The embedded file runs for the stated size, or to the end of this one.
    const qint64 rest = std::max<qint64>(file_.size() - dataOffset_, 0);
    if (!file_.seek(dataOffset_)) {
        error_ = cannotRead(file_);
        return;
    }
    embedded_ = file_.read(format_.dataBytes > 0 ? std::min<qint64>(format_.dataBytes, rest) : rest);
    if (format_.coding == DibCoding::Png) {
        size_ = pngHeaderSize(embedded_);
        if (!size_.isValid())
            error_ = QCoreApplication::translate(
                "picture", "the PNG picture inside the BMP file cannot be read");
        return;
    }
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(embedded_);
    buffer->open(QIODevice::ReadOnly);
    const JpegRowSource jpeg(std::move(buffer));
    if (!jpeg.ok())
        error_ = QCoreApplication::translate(
            "picture", "the JPEG picture inside the BMP file cannot be read (%1)")
                     .arg(jpeg.error());
    size_ = jpeg.storedSize();
}

// The profile the header names, when the file holds it whole; a picture without it is shown
// as its numbers are, as one whose profile is of no use.
void BmpReader::readProfile()
{
    constexpr std::int64_t kMostProfileBytes = 64 << 20;
    const std::int64_t at = kFileHeaderBytes + format_.profileOffset;
    if (format_.profileBytes <= 0 || format_.profileBytes > kMostProfileBytes
        || at + format_.profileBytes > file_.size() || !file_.seek(at))
        return;
    QByteArray profile = file_.read(format_.profileBytes);
    if (profile.size() == format_.profileBytes)
        profile_ = std::move(profile);
}

// Whether an uncompressed file holds fewer bytes than its rows need.
bool BmpReader::shorterThanStated()
{
    if (format_.coding != DibCoding::Plain)
        return false;
    // The stride stays below 2^34; its product with a height of up to 2^31 may not fit.
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    const std::int64_t stride = format_.stride();
    const std::int64_t needed
        = stride > (kMost - dataOffset_) / format_.height ? kMost : dataOffset_ + stride * format_.height;
    if (needed <= file_.size())
        return false;
    error_
        = QCoreApplication::translate("picture", "the file is shorter than its header says (%1 of %2 bytes)")
              .arg(file_.size())
              .arg(needed);
    return true;
}

std::unique_ptr<RowSource> BmpReader::takeRows()
{
    if (!error_.isEmpty() || !byRows() || shorterThanStated())
        return nullptr;
    auto rows = std::make_unique<DibRows>(file_, dataOffset_, format_);
    if (!rows->error().isEmpty()) {
        error_ = rows->error();
        return nullptr;
    }
    return rows;
}

QImage BmpReader::readWhole()
{
    if (!error_.isEmpty())
        return {};
    if (!byRows())
        return embedded();
    if (shorterThanStated())
        return {};
    DibRows rows(file_, dataOffset_, format_);
    QImage image(size_, rows.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    for (int i = 0; i < size_.height(); ++i) {
        if (!rows.readRow(image.scanLine(rows.bottomUp() ? size_.height() - 1 - i : i))) {
            error_ = rows.error();
            return {};
        }
    }
    return image;
}

QImage BmpReader::embedded()
{
    if (format_.coding == DibCoding::Png) {
        EmbeddedPicture png = decodeEmbeddedPng(embedded_);
        error_ = png.error;
        if (!png.iccProfile.isEmpty())
            profile_ = png.iccProfile;
        return std::move(png.image);
    }
    QBuffer buffer;
    buffer.setData(embedded_);
    buffer.open(QIODevice::ReadOnly);
    // A cut-off JPEG would decode with its missing part grey.
    if (jpegHasEnd(buffer) == false) {
        error_ = QCoreApplication::translate(
            "picture", "the JPEG picture inside the BMP file is cut short (its end is missing)");
        return {};
    }
    DecodedJpeg jpeg = decodeJpeg(buffer, 1);
    if (jpeg.image.isNull()) {
        error_ = jpeg.error;
        return {};
    }
    // A CMYK JPEG comes as its inks; the colour step after the reader makes them RGB.
    if (!jpeg.iccProfile.isEmpty())
        profile_ = jpeg.iccProfile;
    model_ = jpeg.colourModel;
    if (jpeg.image.format() == QImage::Format_RGB32)
        return std::move(jpeg.image);
    QImage image = jpeg.image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    return image;
}

} // namespace

bool acceptsBmp(const QByteArray& head)
{
    return head.startsWith("BM");
}

std::unique_ptr<PictureReader> openBmp(QIODevice& file)
{
    return std::make_unique<BmpReader>(file);
}

} // namespace thumbrix::picture
