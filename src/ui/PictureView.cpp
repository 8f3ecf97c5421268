#include "PictureView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace thumbrix::ui {

PictureView::PictureView(picture::PictureSurface& surface, QWidget* parent)
    : QWidget(parent)
    , surface_(surface)
{
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Nothing is shown but the picture: a conversion repaints at once, without the event loop.
    surface_.setRefreshHook([this] {
        if (size() != surface_.image().size())
            resize(surface_.image().size());
        repaint();
    });
}

QBrush PictureView::checkerboard()
{
    constexpr int kSquare = 8;
    QPixmap tile(2 * kSquare, 2 * kSquare);
    tile.fill(QColor(255, 255, 255));
    QPainter painter(&tile);
    const QColor grey(204, 204, 204);
    painter.fillRect(kSquare, 0, kSquare, kSquare, grey);
    painter.fillRect(0, kSquare, kSquare, kSquare, grey);
    return QBrush(tile);
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage& image = surface_.image();
    // Each picture pixel a square of whole device pixels, never smoothed, so that a result shows
    // sharp: at a whole scale it fills one logical pixel; at a fractional one it takes the whole
    // number of device pixels below the scale (one at 1.5), and the view's rest stays blank.
    // The scale of the device painted on, which a widget rendered into a picture does not know.
    const qreal ratio = painter.deviceTransform().m11();
    const qreal block = std::max(1.0, std::floor(ratio + 1e-6));
    if (block != ratio) {
        painter.fillRect(rect(), Qt::white);
        painter.scale(block / ratio, block / ratio);
    }
    // Transparent parts show over a light checkerboard, as picture editors show them: over the
    // window's plain background an icon's margin could not be told from its picture.
    if (image.hasAlphaChannel())
        painter.fillRect(QRect(QPoint(0, 0), image.size()), checkerboard());
    painter.drawImage(QPoint(0, 0), image);
}

namespace {

// A drop is always a copy, whatever the source proposes: a source that is told "moved" may
// delete the original.
void acceptAsCopy(QDropEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace

void PictureView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        acceptAsCopy(event);
}

void PictureView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        acceptAsCopy(event);
}

void PictureView::dropEvent(QDropEvent* event)
{
    acceptAsCopy(event);
    emit dropped(event->mimeData());
}

} // namespace thumbrix::ui
