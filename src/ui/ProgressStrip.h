#pragma once

#include <QWidget>

namespace thumbrix::ui {

/// A thin bar in the window's margin that fills as a drop's files are done; its tooltip says
/// how far it is in words, follows the count while it shows, and shows over an inactive window
/// too (the file manager a drop came from keeps the focus).
class ProgressStrip : public QWidget {
    Q_OBJECT
public:
    explicit ProgressStrip(QWidget* parent);

    /// Shows the strip, empty, for `total` files.
    void start(int total);
    void setDone(int done);
    /// Says that the files being converted are finished and no more are started.
    void setStopping();
    /// Hides the strip.
    void finish();

    int done() const { return done_; }
    int total() const { return total_; }
    /// The words of the tooltip.
    QString text() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showCount();

    QPoint tipAt_; // where the pointer asked for the tooltip, on the screen
    QString tipShown_; // the words of the tooltip last shown
    int done_ = 0;
    int total_ = 0;
    bool stopping_ = false;
};

} // namespace thumbrix::ui
