#pragma once

#include <QLabel>

namespace thumbrix::ui {

/// A label for a folder's path: when the path is too long for it, its end is shown, the
/// folder's own name, behind an ellipsis; the whole path, as people read it (bytes that are not
/// UTF-8 as \xHH), is its text and its tooltip.
class FolderLabel : public QLabel {
    Q_OBJECT
public:
    explicit FolderLabel(QWidget* parent);

    void setFolder(const QString& path);
    /// The folder as set, with every byte of its name.
    QString folder() const { return folder_; }
    /// The words drawn: the whole path, or its end when that is all that fits.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRoom() const;

    QString folder_;
};

} // namespace thumbrix::ui
