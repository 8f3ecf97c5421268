#pragma once

#include <QList>
#include <QString>
#include <QTextEdit>

#include <algorithm>

namespace thumbrix::ui {

/// A file named in a report, and what became of it.
struct FileLine {
    QString path; ///< whole, as shown to the user
    QString reason;

    /// "path: reason", the line that is copied.
    QString whole() const;
};

/// The files of a report, grouped under their folders: each folder once, each file as its name
/// and its reason, wrapped to the width. It can be selected and copied; what is copied, and the
/// tooltip of a line, has the whole paths.
class ReportList : public QTextEdit {
    Q_OBJECT
public:
    ReportList(const QList<FileLine>& lines, QWidget* parent);

    /// Every line with its whole path, as Select all and Copy give them.
    QString wholeText() const;
    /// The height that shows every line at `width`, frame included.
    int heightFor(int width) const;
    /// The size the list asks its dialog for.
    void setPreferredSize(QSize size)
    {
        preferred_ = size;
        updateGeometry();
    }
    QSize sizeHint() const override { return preferred_.isValid() ? preferred_ : QTextEdit::sizeHint(); }
    /// No taller than the lines need, though a scroll area asks for room for its arrows.
    QSize minimumSizeHint() const override
    {
        const QSize least = QTextEdit::minimumSizeHint();
        return preferred_.isValid() ? QSize(least.width(), std::min(least.height(), preferred_.height()))
                                    : least;
    }

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool viewportEvent(QEvent* event) override;

private:
    QList<FileLine> lines_;
    QSize preferred_;
};

} // namespace thumbrix::ui
