#pragma once

#include "RowSource.h"

#include <QImage>

#include <cstring>

namespace thumbrix::picture {

/// The rows of a picture already in memory (RGB32), top row first: for the filter that reads
/// rows, so that a picture decoded whole is not copied again to be averaged.
class ImageRows final : public RowSource {
public:
    explicit ImageRows(const QImage& picture)
        : picture_(picture)
    {
    }

    QSize storedSize() const override { return picture_.size(); }
    bool readRow(unsigned char* pixels) override
    {
        if (next_ >= picture_.height())
            return false;
        std::memcpy(pixels, picture_.constScanLine(next_++), std::size_t(picture_.width()) * 4);
        return true;
    }
    bool skipRow() override { return next_++ < picture_.height(); }
    QString error() const override { return {}; }

private:
    const QImage& picture_;
    int next_ = 0;
};

} // namespace thumbrix::picture
