#pragma once

// JPEG XL files made in the test with libjxl's own encoder, and libjxl's own decode of them.

#include <QByteArray>
#include <QImage>

#include <vector>

namespace fixtures {

struct JxlKind {
    enum class Samples { Eight, Sixteen, Float };
    Samples samples = Samples::Eight;
    bool lossless = true; ///< otherwise lossy, in the decoder's own colour space
    bool grey = false; ///< the green channel alone
    int orientation = 1; ///< numbered as EXIF numbers them
    QByteArray iccProfile = {}; ///< instead of the sRGB colour encoding
    bool container = false; ///< the codestream inside the file format's boxes
};

/// The frames (ARGB32 or RGB32, all of one size) as a JPEG XL file of that kind: a still picture
/// for one frame, an animation of 100 ms frames for more.
QByteArray encodeJxl(const std::vector<QImage>& frames, const JxlKind& kind);

/// libjxl's decode of the first frame as it is shown, turned upright by the decoder, 8 bits:
/// RGB32, or ARGB32 (straight) when the file has alpha; with the profile of its pixels.
struct JxlDecoded {
    QImage picture;
    QByteArray iccProfile;
};
JxlDecoded decodeJxl(const QByteArray& jxl);

} // namespace fixtures
