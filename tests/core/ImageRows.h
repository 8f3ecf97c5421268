#pragma once

#include "picture/RowSource.h"

#include <QImage>

#include <cstring>
#include <utility>
#include <vector>

namespace fixtures {

/// A stored picture (32 bits a pixel) handed out row by row, from the top or from the bottom; told
/// which pixels are looked at, it spoils the colours of every other one.
class ImageRows final : public thumbrix::picture::RowSource {
public:
    ImageRows(QImage image, bool bottomUp)
        : image_(std::move(image))
        , bottomUp_(bottomUp)
    {
    }
    QSize storedSize() const override { return image_.size(); }
    bool bottomUp() const override { return bottomUp_; }
    bool hasAlpha() const override { return image_.hasAlphaChannel(); }
    bool readRow(unsigned char* pixels) override
    {
        const int y = bottomUp_ ? image_.height() - 1 - next_ : next_;
        ++next_;
        std::memcpy(pixels, image_.constScanLine(y), std::size_t(image_.width()) * 4);
        if (!runs_.empty()) {
            int p = 0;
            for (const Run& run : runs_) {
                for (; p < run.first; ++p)
                    spoil(pixels + 4 * p);
                p = run.first + run.count;
            }
            for (; p < image_.width(); ++p)
                spoil(pixels + 4 * p);
        }
        return true;
    }
    void readOnly(std::vector<Run> runs) override { runs_ = std::move(runs); }
    bool skipRow() override
    {
        ++skipped_;
        ++next_;
        return true;
    }
    QString error() const override { return {}; }
    int skipped() const { return skipped_; }

private:
    static void spoil(unsigned char* pixel)
    {
        for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<unsigned char>(~pixel[c]);
    }

    QImage image_;
    bool bottomUp_;
    int next_ = 0;
    int skipped_ = 0;
    std::vector<Run> runs_;
};

} // namespace fixtures
