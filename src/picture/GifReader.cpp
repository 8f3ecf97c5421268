#include "GifReader.h"

#include "CannotRead.h"

#include <QCoreApplication>
#include <QRect>

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <new>
#include <utility>
#include <vector>

namespace thumbrix::picture {

namespace {

struct GifClose {
    void operator()(GifFileType* gif) const
    {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifClose>;

int readFromDevice(GifFileType* gif, GifByteType* bytes, int length)
{
    const qint64 got = static_cast<QIODevice*>(gif->UserData)->read(reinterpret_cast<char*>(bytes), length);
    return got < 0 ? 0 : int(got);
}

// giflib's own messages are English and terse; the cases a user meets, in words.
QString gifFailure(int code)
{
    switch (code) {
    case D_GIF_ERR_NOT_ENOUGH_MEM:
        throw std::bad_alloc();
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON:
    case D_GIF_ERR_NO_SCRN_DSCR: // the first 13 bytes could not be read
        return QCoreApplication::translate("picture", "the GIF file is cut short");
    case D_GIF_ERR_IMAGE_DEFECT:
        return QCoreApplication::translate("picture", "the GIF file's picture data is damaged");
    case D_GIF_ERR_NOT_GIF_FILE:
        return QCoreApplication::translate("picture", "it is not a GIF file");
    default:
        return QCoreApplication::translate("picture", "the GIF file is damaged (%1)")
            .arg(QString::fromUtf8(GifErrorString(code)));
    }
}

// The rows of a frame in the order the file stores them. An interlaced frame stores every eighth
// row from 0, every eighth from 4, every fourth from 2, then every second from 1.
std::vector<int> rowOrder(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(std::size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    const std::pair<int, int> passes[] = { { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } };
    for (const auto& [start, step] : passes) {
        for (int y = start; y < height; y += step)
            order.push_back(y);
    }
    return order;
}

class GifReader final : public PictureReader {
public:
    explicit GifReader(QIODevice& file)
    {
        if (!file.seek(0)) {
            error_ = cannotRead(file);
            return;
        }
        int code = 0;
        gif_.reset(DGifOpen(&file, readFromDevice, &code));
        if (!gif_) {
            error_ = gifFailure(code);
            return;
        }
        readUpToFirstFrame();
    }

    QSize storedSize() const override { return screen_; }
    QString error() const override { return error_; }
    QImage readWhole() override;

private:
    // The records before the first frame and its descriptor: no pixel is read yet.
    void readUpToFirstFrame();
    void fail(int code) { error_ = gifFailure(code); }

    GifHandle gif_;
    QSize screen_;
    QRect frame_;
    int transparent_ = NO_TRANSPARENT_COLOR;
    std::array<QRgb, 256> colours_ {};
    QString error_;
};

void GifReader::readUpToFirstFrame()
{
    GifFileType* gif = gif_.get();
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return fail(gif->Error);
        if (record == TERMINATE_RECORD_TYPE) {
            error_ = QCoreApplication::translate("picture", "the GIF file holds no picture");
            return;
        }
        if (record == IMAGE_DESC_RECORD_TYPE)
            break;
        if (record != EXTENSION_RECORD_TYPE)
            continue;
        int kind = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &kind, &block) == GIF_ERROR)
            return fail(gif->Error);
        // The last graphic control block before a frame is the one that speaks of it.
        GraphicsControlBlock control;
        if (kind == GRAPHICS_EXT_FUNC_CODE && block
            && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            transparent_ = control.TransparentColor;
        while (block) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                return fail(gif->Error);
        }
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return fail(gif->Error);
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map) {
        error_ = QCoreApplication::translate("picture", "the GIF file has no colour table");
        return;
    }
    // Indices beyond the table (which the LZW codes allow) are black, as giflib leaves them.
    colours_.fill(qRgb(0, 0, 0));
    for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
        colours_[i] = qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    if (transparent_ >= 0 && transparent_ < 256)
        colours_[transparent_] = qRgba(0, 0, 0, 0);
    frame_ = QRect(desc.Left, desc.Top, desc.Width, desc.Height);
    // Some writers give a screen smaller than the first frame, even 0 × 0: the screen then
    // grows to hold the frame, which is what the file plainly means to show.
    screen_ = QSize(
        std::max(gif->SWidth, desc.Left + desc.Width), std::max(gif->SHeight, desc.Top + desc.Height));
    if (screen_.isEmpty())
        error_ = QCoreApplication::translate("picture", "the GIF file's picture has no pixels (%1 × %2)")
                     .arg(screen_.width())
                     .arg(screen_.height());
}

QImage GifReader::readWhole()
{
    if (!error_.isEmpty())
        return {};
    const bool covered = frame_ == QRect(QPoint(0, 0), screen_);
    const bool opaque = covered && transparent_ == NO_TRANSPARENT_COLOR;
    QImage image(screen_, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    if (image.isNull())
        throw std::bad_alloc();
    if (!covered)
        image.fill(Qt::transparent);
    if (frame_.isEmpty()) // no data to read
        return image;
    std::vector<GifPixelType> line(std::size_t(frame_.width()));
    for (const int y : rowOrder(frame_.height(), gif_->Image.Interlace)) {
        if (DGifGetLine(gif_.get(), line.data(), frame_.width()) == GIF_ERROR) {
            fail(gif_->Error);
            return {};
        }
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(frame_.top() + y)) + frame_.left();
        for (int x = 0; x < frame_.width(); ++x)
            row[x] = colours_[line[std::size_t(x)]];
    }
    return image;
}

} // namespace

bool isGif(const QByteArray& head)
{
    return head.startsWith("GIF87a") || head.startsWith("GIF89a");
}

std::unique_ptr<PictureReader> openGif(QIODevice& file)
{
    return std::make_unique<GifReader>(file);
}

} // namespace thumbrix::picture
