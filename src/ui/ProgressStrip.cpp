#include "ProgressStrip.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace thumbrix::ui {

ProgressStrip::ProgressStrip(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(false);
    hide();
}

void ProgressStrip::start(int total)
{
    total_ = std::max(total, 0);
    done_ = 0;
    stopping_ = false;
    setToolTip(text());
    show();
    raise();
    repaint();
}

void ProgressStrip::setDone(int done)
{
    done_ = std::clamp(done, 0, total_);
    setToolTip(text());
    repaint(); // the event loop takes no input meanwhile, but this is what the user watches
}

void ProgressStrip::setStopping()
{
    stopping_ = true;
    setToolTip(text());
    repaint();
}

void ProgressStrip::finish()
{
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
