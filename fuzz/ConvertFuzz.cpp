// Any bytes as a picture file, through both methods at a few target sizes: either a BMP comes
// out or a clear error, never a crash, a hang or an allocation beyond the picture limit.
// The first byte picks the method, the fit and the size; the rest is the file.

#include "host/BmpWriter.h"
#include "host/PictureDecoder.h"
#include "host/PictureLimits.h"
#include "resample/FitSize.h"
#include "resample/SizeChange.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    using namespace thumbrix;
    const std::uint8_t choice = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    Settings s;
    const int sides[4] = { 1, 16, 64, 97 };
    s.Width = sides[choice & 3];
    s.Height = sides[(choice >> 2) & 3];
    s.Stretch = (choice >> 4) & 1;
    s.Commit = std::int16_t((choice >> 5) & 1);
    s.Rate = (choice >> 6) * 33;

    // A few bytes can claim a picture of hundreds of megapixels, which the decoder then fills
    // in for seconds; those are left to the tests, so that the fuzzer's time goes to the rest.
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const QSize claimed = QImageReader(&buffer).size();
        if (std::int64_t(claimed.width()) * claimed.height() > 4'000'000)
            return 0;
    }

    host::ReducedSize reduced;
    if (s.Commit == 0)
        reduced = [&s](QSize full) {
            const FittedSize fit = FitSize(s, float(full.width()), float(full.height()));
            return QSize(2 * fit.tw, 2 * fit.th);
        };
    host::LoadedPicture picture = host::decodePicture(bytes, qRgb(255, 255, 255), reduced);
    if (!picture.ok()) {
        if (picture.error.isEmpty())
            std::abort();
        return 0;
    }
    if (picture.image.isNull()
        || !host::fitsPictureLimits(picture.fullSize.width(), picture.fullSize.height()))
        std::abort();

    host::PictureSurface loadPic, view;
    loadPic.setPicture(std::move(picture.image), picture.fullSize);
    if (!SizeChange(s, loadPic, view))
        std::abort();
    const FittedSize fit = FitSize(s, float(loadPic.scaleWidth()), float(loadPic.scaleHeight()));
    if (view.image().size() != QSize(fit.tw, fit.th))
        std::abort();
    const QByteArray bmp = host::encodeBmp24(view.image());
    if (bmp.size() != 54 + ((fit.tw * 3 + 3) & ~3) * fit.th)
        std::abort();
    return 0;
}
