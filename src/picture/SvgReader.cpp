// Before Qt's headers: GLib names a member `signals`, which Qt defines as a word of its own.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include "SvgReader.h"

#include "CannotRead.h"
#include "PictureLimits.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>
#include <new>

namespace thumbrix::picture {

namespace {

struct GlibRelease {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
    void operator()(GInputStream* stream) const { g_object_unref(stream); }
    void operator()(GFile* file) const { g_object_unref(file); }
    void operator()(GError* error) const { g_error_free(error); }
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
template <typename T> using GlibPtr = std::unique_ptr<T, GlibRelease>;

QString damaged(const GError* error)
{
    return QCoreApplication::translate("picture", "the SVG file cannot be drawn (%1)")
        .arg(error ? QString::fromUtf8(error->message).trimmed() : QString());
}

// A side in whole pixels, a fraction of one rounded up so that nothing of the drawing is cut; a
// length in other units that comes within a 64th of a pixel of a whole one is that one.
int wholePixels(double side)
{
    return side >= double(INT32_MAX) ? INT32_MAX : int(std::ceil(side - 1.0 / 64));
}

class SvgReader final : public PictureReader {
public:
    explicit SvgReader(QIODevice& file);

    QSize storedSize() const override { return size_; }
    QSize reducedSize(QSize need) override
    {
        // The plain method asks for twice the size it shows, to stretch from; a drawing is
        // rendered at the size shown, larger or smaller than its own, so that no stretch is left
        // and its edges stay sharp.
        shown_ = QSize(std::max(1, need.width() / 2), std::max(1, need.height() / 2));
        return error_.isEmpty() ? shown_ : QSize();
    }
    QImage readWhole() override { return rendered(size_); }
    QImage readReduced() override { return rendered(shown_); }
    QString error() const override { return error_; }

private:
    QImage rendered(QSize size);

    GlibPtr<RsvgHandle> handle_;
    QSize size_;
    QSizeF drawing_; // the drawing's own size, in pixels of 96 a inch
    QSize shown_;
    QString error_;
};

SvgReader::SvgReader(QIODevice& file)
{
    if (!file.seek(0)) {
        error_ = cannotRead(file);
        return;
    }
    const QByteArray text = file.readAll();
    if (text.isEmpty() && file.size() > 0) {
        error_ = cannotRead(file);
        return;
    }
    const GlibPtr<GInputStream> stream(g_memory_input_stream_new_from_data(text.constData(), text.size(), nullptr));
    // References are resolved beside the file, and librsvg takes none outside its folder; with
    // no folder known, it takes none at all.
    GlibPtr<GFile> base;
    if (const QString path = file.objectName(); !path.isEmpty())
        base.reset(g_file_new_for_path(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData()));
    GError* failure = nullptr;
    handle_.reset(rsvg_handle_new_from_stream_sync(stream.get(), base.get(), RSVG_HANDLE_FLAGS_NONE, nullptr, &failure));
    const GlibPtr<GError> owned(failure);
    if (!handle_) {
        error_ = damaged(failure);
        return;
    }
    rsvg_handle_set_dpi(handle_.get(), 96.0);
    double width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle_.get(), &width, &height)) {
        // A size in percent of a window it does not have: its view box gives it one.
        gboolean hasViewBox = false;
        RsvgRectangle viewBox {};
        rsvg_handle_get_intrinsic_dimensions(handle_.get(), nullptr, nullptr, nullptr, nullptr, &hasViewBox, &viewBox);
        if (!hasViewBox) {
            error_ = QCoreApplication::translate(
                "picture", "the SVG file gives its drawing no size (no width, height or view box)");
            return;
        }
        width = viewBox.width;
        height = viewBox.height;
    }
    if (!(width > 0 && height > 0)) {
        error_ = QCoreApplication::translate("picture", "the SVG file's drawing is of no size");
        return;
    }
    drawing_ = QSizeF(width, height);
    size_ = QSize(wholePixels(width), wholePixels(height));
}

QImage SvgReader::rendered(QSize size)
{
    if (!error_.isEmpty())
        return {};
    if (!fitsPictureLimits(size.width(), size.height())) {
        error_ = QCoreApplication::translate(
            "picture", "the SVG file's drawing is %1 × %2 pixels; a picture may have at most %3 pixels a side")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(kMaxPictureSide);
        return {};
    }
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        throw std::bad_alloc();
    picture.fill(Qt::transparent);
    // Cairo's ARGB32 is Qt's premultiplied ARGB32, a pixel a native 32-bit word.
    const GlibPtr<cairo_surface_t> surface(cairo_image_surface_create_for_data(
        picture.bits(), CAIRO_FORMAT_ARGB32, size.width(), size.height(), int(picture.bytesPerLine())));
    const GlibPtr<cairo_t> cairo(cairo_create(surface.get()));
    if (cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS)
        throw std::bad_alloc();
    // The whole drawing into the whole picture, stretched to it as the picture is to its size.
    cairo_scale(cairo.get(), size.width() / drawing_.width(), size.height() / drawing_.height());
    const RsvgRectangle viewport { 0, 0, drawing_.width(), drawing_.height() };
    GError* failure = nullptr;
    const bool drawn = rsvg_handle_render_document(handle_.get(), cairo.get(), &viewport, &failure);
    const GlibPtr<GError> owned(failure);
    if (!drawn) {
        error_ = damaged(failure);
        return {};
    }
    cairo_surface_flush(surface.get());
    QImage straight = picture.convertToFormat(QImage::Format_ARGB32);
    if (straight.isNull())
        throw std::bad_alloc();
    return straight;
}

} // namespace

// What the program finds in this reader's module.
extern "C" Q_DECL_EXPORT void thumbrixOpenReader(QIODevice& file, std::unique_ptr<PictureReader>& reader)
{
    reader = std::make_unique<SvgReader>(file);
}

} // namespace thumbrix::picture
