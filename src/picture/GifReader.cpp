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
    // The records before the next frame and its descriptor, whose colours it takes; false at the
    // end of the file, or when it cannot be read (error_ says so).
    bool readUpToFrame();
    // The first frame's records, and the screen they are shown on: no pixel is read yet.
    void readUpToFirstFrame();
    // The frame's pixels onto the picture, within the screen.
    bool drawFrame(QImage& image);
    void fail(int code) { error_ = gifFailure(code); }

    GifHandle gif_;
    QSize screen_;
    QRect frame_;
    GraphicsControlBlock control_ {};
    std::array<QRgb, 256> colours_ {};
    QString error_;
};

bool GifReader::readUpToFrame()
{
    GifFileType* gif = gif_.get();
    // No control block: no delay, no transparent index.
    control_ = { DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR };
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
            fail(gif->Error);
            return false;
        }
        if (record == TERMINATE_RECORD_TYPE)
            return false;
        if (record == IMAGE_DESC_RECORD_TYPE)
            break;
        if (record != EXTENSION_RECORD_TYPE)
            continue;
        int kind = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &kind, &block) == GIF_ERROR) {
            fail(gif->Error);
            return false;
        }
        // The last graphic control block before a frame is the one that speaks of it.
        GraphicsControlBlock control;
        if (kind == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            control_ = control;
        while (block) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                fail(gif->Error);
                return false;
            }
        }
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
        fail(gif->Error);
        return false;
    }
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map) {
        error_ = QCoreApplication::translate("picture", "the GIF file has no colour table");
        return false;
    }
    // Indices beyond the table (which the LZW codes allow) are black, as giflib leaves them.
    colours_.fill(qRgb(0, 0, 0));
    for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
        colours_[i] = qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    if (control_.TransparentColor >= 0 && control_.TransparentColor < 256)
        colours_[control_.TransparentColor] = qRgba(0, 0, 0, 0);
    frame_ = QRect(desc.Left, desc.Top, desc.Width, desc.Height);
    return true;
}

void GifReader::readUpToFirstFrame()
{
    if (!readUpToFrame()) {
        if (error_.isEmpty())
            error_ = QCoreApplication::translate("picture", "the GIF file holds no picture");
        return;
    }
    // Some writers give a screen smaller than the first frame, even 0 × 0: the screen then
    // grows to hold the frame, which is what the file plainly means to show.
    screen_ = QSize(std::max(int(gif_->SWidth), frame_.right() + 1), std::max(int(gif_->SHeight), frame_.bottom() + 1));
    if (screen_.isEmpty())
        error_ = QCoreApplication::translate("picture", "the GIF file's picture has no pixels (%1 × %2)")
                     .arg(screen_.width())
                     .arg(screen_.height());
}

bool GifReader::drawFrame(QImage& image)
{
    if (frame_.isEmpty()) // no data to read
        return true;
    const QRect shown = frame_ & image.rect();
    std::vector<GifPixelType> line(std::size_t(frame_.width()));
    for (const int y : rowOrder(frame_.height(), gif_->Image.Interlace)) {
        if (DGifGetLine(gif_.get(), line.data(), frame_.width()) == GIF_ERROR) {
            fail(gif_->Error);
            return false;
        }
        const int row = frame_.top() + y;
        if (row < shown.top() || row > shown.bottom())
            continue;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int x = shown.left(); x <= shown.right(); ++x) {
            const QRgb colour = colours_[line[std::size_t(x - frame_.left())]];
            // A transparent pixel leaves what lies beneath it.
            if (qAlpha(colour) != 0)
                out[x] = colour;
        }
    }
    return true;
}

// The first frame as a viewer shows it: with every frame that follows it without a delay (a
// picture made of several blocks, each with its own colours, shown at once), up to the first
// that is shown for a while; between them, each frame's disposal as it asks.
QImage GifReader::readWhole()
{
    if (!error_.isEmpty())
        return {};
    QImage image(screen_, QImage::Format_ARGB32);
    if (image.isNull())
        throw std::bad_alloc();
    image.fill(Qt::transparent);
    QImage previous;
    for (;;) {
        if (control_.DisposalMode == DISPOSE_PREVIOUS && (previous = image.copy()).isNull())
            throw std::bad_alloc();
        if (!drawFrame(image))
            return {};
        if (control_.DelayTime > 0)
            break;
        const QRect drawn = frame_ & image.rect();
        const int disposal = control_.DisposalMode;
        if (!readUpToFrame()) {
            if (!error_.isEmpty())
                return {};
            break;
        }
        if (disposal == DISPOSE_BACKGROUND) {
            for (int y = drawn.top(); y <= drawn.bottom(); ++y)
                std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)) + drawn.left(), drawn.width(), qRgba(0, 0, 0, 0));
        } else if (disposal == DISPOSE_PREVIOUS) {
            image = previous;
        }
    }
    // Opaque through and through: as the opaque picture it is.
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(row, row + image.width(), [](QRgb p) { return qAlpha(p) != 255; }))
            return image;
    }
    return image.convertToFormat(QImage::Format_RGB32);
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
