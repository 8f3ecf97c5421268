#include "ProgressStrip.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cstdint>

namespace thumbrix::ui {

ProgressStrip::ProgressStrip(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(false);
    setAccessibleName(tr("Progress")); // and the words of the tooltip its description
    hide();
}

bool ProgressStrip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        tipAt_ = static_cast<QHelpEvent*>(event)->globalPos();
        tipShown_ = text();
        QToolTip::showText(tipAt_, tipShown_, this, rect());
        return true;
    }
    return QWidget::event(event);
}

void ProgressStrip::showCount()
{
    setToolTip(text());
    // A tooltip on show would keep the words it opened with; it is given the new count, which
    // also keeps it up while the pointer rests on the strip.
    if (isVisible() && QToolTip::isVisible() && QToolTip::text() == tipShown_) {
        tipShown_ = text();
        QToolTip::showText(tipAt_, tipShown_, this, rect());
    }
}

void ProgressStrip::start(int total)
{
    total_ = std::max(total, 0);
    done_ = 0;
    stopping_ = false;
    show();
    showCount();
    raise();
    repaint();
}

void ProgressStrip::setDone(int done)
{
    done_ = std::clamp(done, 0, total_);
    showCount();
    repaint(); // the event loop takes no input meanwhile, but this is what the user watches
}

void ProgressStrip::setStopping()
{
    stopping_ = true;
    showCount();
    repaint();
}

void ProgressStrip::finish()
{
    if (QToolTip::isVisible() && QToolTip::text() == tipShown_)
        QToolTip::hideText();
    hide();
}

QString ProgressStrip::text() const
{
    const QString count = tr("%1 of %2 files done").arg(done_).arg(total_);
    return stopping_ ? tr("%1; stopping once the files being converted are finished").arg(count) : count;
}

void ProgressStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    if (total_ > 0) {
        const int filled = int(std::int64_t(width()) * done_ / total_);
        painter.fillRect(QRect(0, 0, filled, height()), palette().color(QPalette::Highlight));
    }
}

} // namespace thumbrix::ui
