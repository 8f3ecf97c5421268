#pragma once

// Camera raw files for the raw reader's tests: DNGs made with libtiff, and LibRaw's own
// development of them by its dcraw_emu.

#include <QByteArray>
#include <QImage>
#include <QStringList>

namespace fixtures {

struct DngKind {
    bool linear = false; ///< three samples a pixel, demosaiced; else one, under an RGGB pattern
    int orientation = 1; ///< the TIFF orientation tag
    QSize preview = {}; ///< a preview of this size, all of kPreviewColour, in the first directory, the raw one below it
};

/// The colour of the previews encodeDng writes.
inline constexpr QRgb kPreviewColour = 0xFFC020A0;

/// A 16-bit DNG of a smooth picture of that size, the camera's colours those of linear sRGB, an
/// as-shot white of a slightly warm light.
QByteArray encodeDng(QSize size, const DngKind& kind);

/// What `dcraw_emu` with these options makes of the file (turned upright by it), RGB32; a null
/// image when it cannot.
QImage dcrawEmu(const QByteArray& file, const QStringList& options);

} // namespace fixtures
