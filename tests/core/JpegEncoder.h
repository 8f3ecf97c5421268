#pragma once

// JPEG files of every kind the decoders meet, made in the test with libjpeg's own encoder.

#include <QByteArray>
#include <QImage>

namespace fixtures {

struct JpegKind {
    enum class Colour { Rgb, Grey, Cmyk, Ycck };
    Colour colour = Colour::Rgb;
    int hSample = 2, vSample = 2; ///< of the first component; the others are 1 × 1
    bool progressive = false;
    int restartRows = 0; ///< restart markers every that many MCU rows
    int quality = 85;
    QByteArray iccProfile = {}; ///< embedded as APP2 markers when not empty
};

/// The picture encoded as a JPEG of that kind. CMYK and YCCK files are written inverted, as
/// Adobe's are, with colours that decode back to the picture's roughly.
QByteArray encodeJpeg(const QImage& picture, const JpegKind& kind);

} // namespace fixtures
