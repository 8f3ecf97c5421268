/*
 * Checks a JPEG for its end marker, reads its header and keeps what that tells. The pixels come
 * later in one of two ways: the header's row source is handed over once, or a second decoder reads
 * the file again from its start. Both move the position of the same device, which must outlive the
 * reader and its rows.
 */
#include "JpegReader.h"

#include "CannotRead.h"
#include "ExifOrientation.h"
#include "JpegEnd.h"
#include "JpegRowSource.h"

#include <QCoreApplication>

namespace thumbrix::picture {

namespace {

class JpegReader final : public PictureReader {
public:
    explicit JpegReader(QIODevice& file)
        : file_(file)
    {
        // A cut-off JPEG would decode with its missing part grey: refused, so that no half
        // picture passes for a thumbnail.
        if (jpegHasEnd(file) == false) {
            // Only a definite false gets here: with no answer (no scan found, or a failed read)
            // the decoder goes on and gives the reason itself.
            error_
                = QCoreApplication::translate("picture", "the JPEG file is cut short (its end is missing)");
            return;
        }
        rows_ = std::make_unique<JpegRowSource>(file, JpegRowSource::HeaderWarnings::Told);
        if (!rows_->ok()) {
            error_ = rows_->error();
            return;
        }
        // Copied out because takeRows() and readScaled() both empty rows_, while these answers are
        // still wanted.
        stored_ = rows_->storedSize();
        turn_ = exifTransformation(rows_->exif());
        profile_ = rows_->iccProfile();
        model_ = rows_->colourModel();
        memory_ = rows_->workingMemory();
    }

    QSize storedSize() const override { return stored_; }
    QImageIOHandler::Transformations transformation() const override { return turn_; }
    QByteArray iccProfile() const override { return profile_; }
    ColourModel colourModel() const override { return model_; }
    std::unique_ptr<RowSource> takeRows() override { return std::move(rows_); }
    std::int64_t workingMemory() const override { return memory_; }

    int decoderScale(int factor) const override
    {
        // The largest scale not above the factor, so the result is never smaller than asked: 7
        // gives 4, 3 gives 2.
        for (const int scale : { 8, 4, 2 }) {
            if (scale <= factor)
                return scale;
        }
        return 1;
    }

    QImage readWhole() override { return readScaled(1); }

    // Decoded again from the start of the same file: the header's decoder was set up for rows.
    QImage readScaled(int scale) override
    {
        rows_.reset();
        if (!file_.seek(0)) {
            error_ = cannotRead(file_);
            return {};
        }
        DecodedJpeg decoded = decodeJpeg(file_, scale);
        // Empty after a success, so an earlier error does not linger.
        error_ = decoded.error;
        return std::move(decoded.image);
    }

    QString error() const override { return error_; }

private:
    QIODevice& file_;
    std::unique_ptr<JpegRowSource> rows_;
    QSize stored_;
    QImageIOHandler::Transformations turn_;
    QByteArray profile_;
    ColourModel model_ = ColourModel::Rgb;
    std::int64_t memory_ = 0;
    QString error_;
};

} // namespace

bool isJpeg(const QByteArray& head)
{
    // Fewer than two bytes give false.
    return head.startsWith("\xFF\xD8");
}

std::unique_ptr<PictureReader> openJpeg(QIODevice& file)
{
    return std::make_unique<JpegReader>(file);
}

} // namespace thumbrix::picture
