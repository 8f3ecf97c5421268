#pragma once

// TIFF files of the kinds the reader meets, made in the test with libtiff's own encoder, and the
// pictures libtiff's RGBA interface makes of them: the truth the reader is held to.

#include <QByteArray>
#include <QImage>

#include <tiff.h>

#include <cstdint>
#include <random>
#include <vector>

namespace fixtures {

struct TiffKind {
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    std::uint16_t bits = 8;
    std::uint16_t colours = 3; ///< samples before the extra one
    int extra = -1; ///< the EXTRASAMPLE_* kind of one more sample; -1 for none
    std::uint16_t compression = COMPRESSION_NONE;
    bool tiled = false; ///< 16 × 16 tiles, else strips of 3 rows
    bool separatePlanes = false;
    bool eightBitColourMap = false; ///< a palette's entries all below 256
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    bool bigTiff = false; ///< the 64-bit form of the file
};

/// A w × h TIFF of that kind with random samples (colour samples within alpha when associated,
/// or when the extra sample's meaning is not stated),
/// its orientation tag set when `orientation` is not 0; an ICC profile when one is given.
QByteArray encodeTiff(int w, int h, const TiffKind& kind, std::mt19937& rng, int orientation = 0,
    const QByteArray& iccProfile = {});

/// An 8-bit RGB TIFF of `pages`: the first one full, the rest marked as its reduced-resolution
/// copies, as pages that follow it or as its SubIFDs; each with this orientation tag when not 0.
QByteArray reducedCopiesTiff(const std::vector<QImage>& pages, bool asSubIfds, int orientation = 0);

/// The file's first page as libtiff's RGBA interface gives it, top row first, laid over white
/// (its colours are premultiplied): RGB32. A null image when it cannot read it.
QImage referenceTiff(const QByteArray& file);

} // namespace fixtures
