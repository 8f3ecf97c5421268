#include "OptionBar.h"

#include <QKeyEvent>
#include <QPainter>

namespace thumbrix::ui {

OptionBar::OptionBar(int minimum, int maximum, QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent)
{
    setRange(minimum, maximum);
    setSingleStep(1);
    setPageStep(1);
    setTracking(false); // the setting is the value where the thumb is let go
    setFocusPolicy(Qt::StrongFocus);
}

void OptionBar::keyPressEvent(QKeyEvent* event)
{
    // A scroll bar's controls are inverted by default, which turns Left and Right around on a
    // horizontal bar; the arrow buttons say which way they go.
    const bool mirrored = isRightToLeft();
    switch (event->key()) {
    case Qt::Key_Right:
        triggerAction(mirrored ? SliderSingleStepSub : SliderSingleStepAdd);
        event->accept();
        return;
    case Qt::Key_Left:
        triggerAction(mirrored ? SliderSingleStepAdd : SliderSingleStepSub);
        event->accept();
        return;
    default:
        QScrollBar::keyPressEvent(event);
    }
}

void OptionBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    // The style draws no focus on a scroll bar: a frame in the highlight colour shows it.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Highlight));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace thumbrix::ui
