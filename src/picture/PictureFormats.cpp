#include "PictureReader.h"

#include "BmpReader.h"
#include "GifReader.h"
#include "HeifReader.h"
#include "IcoReader.h"
#include "JpegReader.h"
#include "PngReader.h"
#include "TiffReader.h"
#include "WebpReader.h"

namespace thumbrix::picture {

namespace {

// Each format's reader, in the order its first bytes are tried; one line each.
const PictureFormat kFormats[] = {
    { "bmp", acceptsBmp, openBmp },
    { "ico", acceptsIcon, openIcon },
    { "png", isPng, openPng },
    { "tiff", isTiff, openTiff },
    { "gif", isGif, openGif },
    { "webp", isWebp, openWebp },
    { "heif", isHeif, openHeif },
    { "jpeg", isJpeg, openJpeg },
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
