#include "PictureReader.h"

#include "AvifReader.h"
#include "BmpReader.h"
#include "GifReader.h"
#include "HeifReader.h"
#include "IcoReader.h"
#include "JpegReader.h"
#include "JxlReader.h"
#include "PngReader.h"
#include "RawReader.h"
#include "SvgReader.h"
#include "TiffReader.h"
#include "WebpReader.h"

namespace thumbrix::picture {

namespace {

// Each format's reader, in the order its first bytes are tried; one line each.
const PictureFormat kFormats[] = {
    { "bmp", acceptsBmp, openBmp },
    { "ico", acceptsIcon, openIcon },
    { "png", isPng, openPng },
    // Before TIFF: most raw files are TIFFs inside; the others are handed to the TIFF reader.
    { "raw", mayBeRaw, openRaw },
    { "tiff", isTiff, openTiff },
    { "gif", isGif, openGif },
    { "webp", isWebp, openWebp },
    // Before HEIF, whose brands it shares: libheif reads HEIC and HEIF, libavif AVIF.
    { "avif", isAvif, openAvif },
    { "heif", isHeif, openHeif },
    { "jpeg", isJpeg, openJpeg },
    { "jxl", isJxl, openJxl },
    { "svg", mayBeSvg, openSvg },
};

} // namespace

const PictureFormat* formatOf(const QByteArray& head)
{
    for (const PictureFormat& format : kFormats) {
        if (format.accepts(head))
            return &format;
    }
    return nullptr;
}

} // namespace thumbrix::picture
