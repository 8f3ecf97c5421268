#pragma once

// AVIF files made in the test with libavif's own encoder (libaom), and libavif's own decode of
// them: the truth the AVIF reader is held to.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

namespace fixtures {

struct AvifKind {
    int depth = 8; ///< 8, 10 or 12
    enum class Chroma { Full, Half, Quarter, Grey } chroma = Chroma::Half; ///< 4:4:4, 4:2:2, 4:2:0, 4:0:0
    int rotation = -1; ///< quarter turns anticlockwise of an irot property; none below 0
    int mirror = -1; ///< an imir property: 0 exchanges top and bottom, 1 left and right
    QRect crop = {}; ///< a clean aperture, when not empty
    QSize grid = {}; ///< cells across and down, each a part of the picture, when not empty
};

/// The picture (ARGB32 or RGB32) as an AVIF of that kind, at good quality.
QByteArray encodeAvif(const QImage& picture, const AvifKind& kind);

/// libavif's decode of the file's primary image at 8 bits, as stored (no crop or turn): RGB32,
/// or ARGB32 straight.
QImage decodeAvif(const QByteArray& avif);

} // namespace fixtures
