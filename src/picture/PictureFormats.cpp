#include "PictureReader.h"

#include "BmpReader.h"
#include "IcoReader.h"

#include <array>

namespace thumbrix::picture {

namespace {

// Each format's reader, in the order its first bytes are tried; one line each.
const std::array kFormats {
    PictureFormat { "bmp", acceptsBmp, openBmp },
    PictureFormat { "ico", acceptsIcon, openIcon },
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
