// The formats whose readers are modules: their first bytes are told apart here, without the
// format's library, and their files are opened by the module.

#include "AvifReader.h"
#include "FtypBrands.h"
#include "HeifReader.h"
#include "JxlReader.h"
#include "ReaderModule.h"
#include "SvgReader.h"

namespace thumbrix::picture {

bool isJxl(const QByteArray& head)
{
    // A bare codestream, or the container's signature box.
    static constexpr char kContainer[] = "\0\0\0\x0CJXL \r\n\x87\n";
    return head.startsWith(QByteArrayView("\xFF\x0A", 2))
        || head.startsWith(QByteArrayView(kContainer, sizeof kContainer - 1));
}

std::unique_ptr<PictureReader> openJxl(QIODevice& file)
{
    return openInModule("jxl", file);
}

bool isHeif(const QByteArray& head)
{
    return hasFtypBrand(head, { "heic", "heix", "hevc", "heim", "heis", "mif1", "msf1", "avif", "avis" });
}

std::unique_ptr<PictureReader> openHeif(QIODevice& file)
{
    return openInModule("heif", file);
}

bool isAvif(const QByteArray& head)
{
    return hasFtypBrand(head, { "avif", "avis" });
}

std::unique_ptr<PictureReader> openAvif(QIODevice& file)
{
    return openInModule("avif", file);
}

bool mayBeSvg(const QByteArray& head)
{
    // After a byte order mark and white space: an XML declaration, a comment, a doctype or the
    // svg element itself.
    QByteArrayView text(head);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text = text.sliced(1);
    return text.startsWith("<?xml") || text.startsWith("<svg") || text.startsWith("<!--") || text.startsWith("<!DOCTYPE svg");
}

std::unique_ptr<PictureReader> openSvg(QIODevice& file)
{
    return openInModule("svg", file);
}

} // namespace thumbrix::picture
