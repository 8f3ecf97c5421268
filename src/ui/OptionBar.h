#pragma once

#include <QScrollBar>

namespace thumbrix::ui {

/// A horizontal scroll bar of the options dialog. Right and Left move its value as the right and
/// left arrow buttons do; the other keys and the wheel keep the toolkit's scroll-bar convention.
/// It shows when it has the focus.
class OptionBar : public QScrollBar {
    Q_OBJECT
public:
    OptionBar(int minimum, int maximum, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace thumbrix::ui
