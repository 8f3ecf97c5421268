#pragma once

#include <QImage>

#include <gtest/gtest.h>

// The view's device pixels in `shot`: each pixel of `pixels` a `block` × `block` square from the
// top-left, the rest of the view blank.
inline void expectSharpView(const QImage& shot, const QImage& pixels, int block)
{
    int wrong = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const bool inPicture = x < pixels.width() * block && y < pixels.height() * block;
            const QRgb want = inPicture ? pixels.pixel(x / block, y / block) : qRgb(255, 255, 255);
            if (shot.pixel(x, y) != want && ++wrong <= 3)
                ADD_FAILURE() << "device pixel " << x << "," << y << " is " << std::hex << shot.pixel(x, y)
                              << ", not " << want;
        }
    EXPECT_EQ(wrong, 0);
}

// Sixteen by sixteen pixels, no two alike.
inline QImage everyPixelItsOwn()
{
    QImage pixels(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels.setPixel(x, y, qRgb(x * 16, y * 16, 128));
    return pixels;
}
