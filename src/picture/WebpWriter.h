#pragma once

#include "EncodedPicture.h"

#include <QImage>

namespace thumbrix::picture {

/// How a WebP file is compressed.
struct WebpOptions {
    int quality = 90; ///< 1 to 100 for the lossy kind (others clamped)
    bool lossless = false; ///< every pixel kept exactly, the quality then unused
};

/// The options that a quality from the settings asks for: 100, the quality that asks for the
/// picture as it is, is lossless (a lossy file is never exact); anything below it lossy at that
/// quality.
WebpOptions webpOptionsFor(int quality);

/// The picture as a WebP file (a single frame, no metadata: an untagged WebP is sRGB to its
/// readers), keeping its alpha when some pixel is not opaque. Lossless keeps the colour of
/// visible pixels and the alpha of all exactly; that of a fully transparent one may change.
EncodedPicture encodeWebp(const QImage& picture, const WebpOptions& options);

} // namespace thumbrix::picture
