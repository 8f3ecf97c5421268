/*
 * Blends straight-alpha pixels over one background colour, so that the result is opaque. The row
 * function does the arithmetic; the whole-picture function runs it on each scan line, and the row
 * wrapper runs it after each successful read from the source it owns.
 */
#include "AlphaOver.h"

#include <new>

namespace thumbrix::picture {

namespace {

// c·a + b·(255 − a) over 255, to nearest: the exact mean the alpha asks for.
inline unsigned char over(unsigned c, unsigned b, unsigned a)
{
    // The added 127 turns the truncating division into rounding: c 200, b 100 and a 128 give 25600
    // + 12700 + 127 = 38427, which over 255 is 150.
    return static_cast<unsigned char>((c * a + b * (255 - a) + 127) / 255);
}

class OpaqueRows final : public RowSource {
public:
    OpaqueRows(std::unique_ptr<RowSource> rows, QRgb background)
        : rows_(std::move(rows))
        , background_(background)
    {
    }
    QSize storedSize() const override { return rows_->storedSize(); }
    bool bottomUp() const override { return rows_->bottomUp(); }
    bool readRow(unsigned char* pixels) override
    {
        if (!rows_->readRow(pixels))
            return false;
        alphaOverBackground(pixels, rows_->storedSize().width(), background_);
        return true;
    }
    bool skipRow() override { return rows_->skipRow(); }
    QString error() const override { return rows_->error(); }

private:
    std::unique_ptr<RowSource> rows_;
    QRgb background_;
};

} // namespace

void alphaOverBackground(unsigned char* pixels, int width, QRgb background)
{
    const unsigned b = qBlue(background), g = qGreen(background), r = qRed(background);
    for (int x = 0; x < width; ++x, pixels += 4) {
        const unsigned a = pixels[3];
        // At 255 the blend would give the colour back unchanged, so opaque pixels skip it.
        if (a != 255) {
            pixels[0] = over(pixels[0], b, a);
            pixels[1] = over(pixels[1], g, a);
            pixels[2] = over(pixels[2], r, a);
        }
        pixels[3] = 255;
    }
}

QImage alphaOverBackground(QImage picture, QRgb background)
{
    // In place when the picture is not shared: a large one is never held twice.
    QImage flat = picture.format() == QImage::Format_ARGB32 ? std::move(picture)
                                                            : picture.convertToFormat(QImage::Format_ARGB32);
    // A null picture handed in also ends here, since converting it gives null again.
    if (flat.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < flat.height(); ++y) {
        unsigned char* line = flat.scanLine(y); // null when a shared picture cannot be copied
        if (!line)
            throw std::bad_alloc();
        alphaOverBackground(line, flat.width(), background);
    }
    // Both formats take 32 bits a pixel, so only the label changes; the loop has already set every
    // alpha byte to 255.
    flat.reinterpretAsFormat(QImage::Format_RGB32);
    return flat;
}

std::unique_ptr<RowSource> opaqueRows(std::unique_ptr<RowSource> rows, QRgb background)
{
    // Null passes through as null.
    if (!rows || !rows->hasAlpha())
        return rows;
    return std::make_unique<OpaqueRows>(std::move(rows), background);
}

} // namespace thumbrix::picture
