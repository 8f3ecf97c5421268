#pragma once

namespace thumbrix::picture {

/// Turns rows of 32-bit pixels into sRGB in place; one conversion serves every thread at once.
class ColourConversion {
public:
    virtual ~ColourConversion() = default;
    /// `width` pixels; the fourth byte of each is kept, or made 255 where it held the black ink.
    virtual void convertRow(unsigned char* pixels, int width) const = 0;
};

} // namespace thumbrix::picture
