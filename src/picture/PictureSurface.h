#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <vector>

namespace thumbrix::picture {

/// A picture box: a persistent 32-bit image measured in pixels, with a background colour.
/// A surface that holds a loaded picture may hold it at a reduced scale; its scale size is
/// then still the picture's full size.
class PictureSurface {
public:
    explicit PictureSurface(QRgb background = qRgb(255, 255, 255));

    QRgb background() const { return background_; }

    /// Takes a picture and its size (AutoSize): the scale size becomes `fullSize`. It is kept as
    /// RGB32, or as ARGB32 with straight alpha when it has an alpha channel (an output that keeps
    /// transparency, shown as written).
    void setPicture(QImage picture, QSize fullSize);
    /// Takes a picture at its own size.
    void setPicture(QImage picture)
    {
        const QSize s = picture.size();
        setPicture(std::move(picture), s);
    }

    int scaleWidth() const { return scaleSize_.width(); }
    int scaleHeight() const { return scaleSize_.height(); }
    const QImage& image() const { return image_; }

    /// Changes the drawing area's size; what fits stays, new parts show the background. When
    /// the memory for the new size cannot be had, the image is null.
    void resize(int width, int height);
    /// Throws away everything drawn: the whole image shows the background.
    void blank();
    /// Scales the whole picture into the destination rectangle. False when nothing could be
    /// drawn: the picture or this surface has no image, or the scaled copy could not be made.
    [[nodiscard]] bool paintPicture(const QImage& picture, const QRect& destination);

    /// The whole image as 32-bit pixels (blue, green, red, spare), bottom row first, in place:
    /// row r counted from the bottom.
    struct BottomUpRows {
        const std::uint32_t* top = nullptr; // the top row's first pixel
        std::ptrdiff_t wordsPerLine = 0;
        int width = 0;
        int height = 0;
        const std::uint32_t* row(int r) const
        {
            return top + (std::ptrdiff_t(height) - 1 - r) * wordsPerLine;
        }
    };
    BottomUpRows bottomUpRows() const;
    /// Sets the whole image from 32-bit pixels in the same layout.
    bool writePixels(const std::vector<std::uint32_t>& bottomUp);

    /// Asks whoever shows the surface to repaint it from the image.
    void refresh() const;
    void setRefreshHook(std::function<void()> hook) { refreshHook_ = std::move(hook); }

private:
    QRgb background_;
    QImage image_;
    QSize scaleSize_;
    std::function<void()> refreshHook_;
};

} // namespace thumbrix::picture
