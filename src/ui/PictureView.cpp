#include "PictureView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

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
    const QRect where(QPoint(0, 0), image.size());
    // Transparent parts show over a light checkerboard, as picture editors show them: over the
    // window's plain background an icon's margin could not be told from its picture.
    if (image.hasAlphaChannel())
        painter.fillRect(where, checkerboard());
    // One picture pixel per logical pixel, whatever the screen's scale.
    painter.drawImage(where, image);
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
