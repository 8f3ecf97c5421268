/*
 * Holds one 32-bit image that pictures are set into or painted on, and passes its pixels out and
 * in as native words, bottom row first. Changing the image shows nothing by itself; that takes a
 * separate call to refresh.
 */
#include "PictureSurface.h"

#include <QPainter>

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
    "pixels cross as native 32-bit words in blue, green, red, spare order");

namespace thumbrix::picture {

PictureSurface::PictureSurface(QRgb background)
    : background_(background)
{
}

void PictureSurface::setPicture(QImage picture, QSize fullSize)
{
    image_ = std::move(picture);
    const QImage::Format kept = image_.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image_.format() != kept)
        image_.convertTo(kept);
    scaleSize_ = fullSize;
}

void PictureSurface::resize(int width, int height)
{
    const QSize size(std::max(width, 0), std::max(height, 0));
    // An image already of this size stays as it is, alpha included, and so does a scale size
    // larger than it.
    if (size == image_.size())
        return;
    QImage resized(size, QImage::Format_RGB32);
    resized.fill(background_);
    if (!image_.isNull() && !resized.isNull()) {
        QPainter painter(&resized);
        painter.drawImage(0, 0, image_);
    }
    image_ = std::move(resized);
    scaleSize_ = size;
}

void PictureSurface::blank()
{
    image_.fill(background_);
}

bool PictureSurface::paintPicture(const QImage& picture, const QRect& destination)
{
    if (destination.isEmpty())
        return true;
    if (picture.isNull() || image_.isNull())
        return false;
    const QImage scaled = picture.size() == destination.size()
        ? picture
        : picture.scaled(destination.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return false;
    // An RGB32 copy that covers the whole surface replaces the image without being drawn; the
    // buffer is shared until one side is written to. A copy with alpha is blended over what is
    // already there.
    if (destination.topLeft() == QPoint(0, 0) && scaled.size() == image_.size()
        && scaled.format() == QImage::Format_RGB32) {
        image_ = scaled;
        return true;
    }
    QPainter painter(&image_);
    painter.drawImage(destination.topLeft(), scaled);
    return true;
}

// RGB32 keeps each pixel as one native 32-bit word: blue, green, red, spare in memory on a
// little-endian machine, the layout of a 32-bit device-independent bitmap.
PictureSurface::BottomUpRows PictureSurface::bottomUpRows() const
{
    if (image_.isNull())
        return {};
    // The pointer reads the image in place, so it holds only until the image is next changed.
    return { reinterpret_cast<const std::uint32_t*>(image_.constBits()), image_.bytesPerLine() / 4,
        image_.width(), image_.height() };
}

bool PictureSurface::writePixels(const std::vector<std::uint32_t>& bottomUp)
{
    const int w = image_.width();
    const int h = image_.height();
    // Checked before the first write: a wrong count leaves the image untouched.
    if (image_.isNull() || bottomUp.size() != std::size_t(w) * std::size_t(h))
        return false;
    for (int r = 0; r < h; ++r) {
        auto* line = reinterpret_cast<std::uint32_t*>(image_.scanLine(h - 1 - r));
        const std::uint32_t* source = bottomUp.data() + std::size_t(r) * std::size_t(w);
        // An RGB32 image must hold 0xFF in its spare byte.
        for (int i = 0; i < w; ++i)
            line[i] = source[i] | 0xFF000000u;
    }
    return true;
}

void PictureSurface::refresh() const
{
    if (refreshHook_)
        refreshHook_();
}

} // namespace thumbrix::picture
