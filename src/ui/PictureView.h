#pragma once

#include "picture/PictureSurface.h"

#include <QBrush>
#include <QWidget>

class QMimeData;

namespace thumbrix::ui {

/// Shows a picture surface, each of its pixels a square of whole device pixels (one logical
/// pixel at a whole scale), and takes dropped files.
class PictureView : public QWidget {
    Q_OBJECT
public:
    PictureView(picture::PictureSurface& surface, QWidget* parent);

    /// What transparent parts of a picture are shown over: light squares of 8 pixels.
    static QBrush checkerboard();

signals:
    /// Something was dropped: the caller reads the file list, if there is one.
    void dropped(const QMimeData* data);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    picture::PictureSurface& surface_;
};

} // namespace thumbrix::ui
