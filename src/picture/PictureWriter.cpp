#include "PictureWriter.h"

#include "BmpWriter.h"
#include "IcoWriter.h"
#include "JpegWriter.h"
#include "PngWriter.h"
#include "WebpWriter.h"

namespace thumbrix::picture {

EncodedPicture encodePicture(OutputFormat format, const QImage& picture, int quality)
{
    switch (format) {
    case OutputFormat::Bmp:
        break;
    case OutputFormat::Png:
        return encodePng(picture);
    case OutputFormat::Jpeg:
        return encodeJpeg(picture, quality);
    case OutputFormat::Webp:
        return encodeWebp(picture, webpOptionsFor(quality));
    case OutputFormat::Ico:
        return encodeIco({ picture });
    }
    return { encodeBmp24(picture), {} };
}

std::optional<QString> saveEncoded(
    const QByteArray& bytes, const QString& path, const host::FileAttribute& attribute)
{
    // saveBmp's write and its reasons know nothing of the format.
    return saveBmp(bytes, path, attribute);
}

} // namespace thumbrix::picture
