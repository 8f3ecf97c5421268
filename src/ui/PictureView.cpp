#include "PictureView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

namespace thumbrix::ui {

PictureView::PictureView(host::PictureSurface& surface, QWidget* parent)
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

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage& image = surface_.image();
    // One picture pixel per logical pixel, whatever the screen's scale.
    painter.drawImage(QRect(QPoint(0, 0), image.size()), image);
}

void PictureView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PictureView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PictureView::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    emit dropped(event->mimeData());
}

} // namespace thumbrix::ui
