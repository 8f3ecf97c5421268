#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace thumbrix::ui {

/// The file-open dialog: only an existing file can be chosen.
class clsDialog {
public:
    QString SelectTitle; ///< the dialog's title
    QString DefaultFolder; ///< the folder shown first; empty leaves it to the toolkit
    QString FilterPattern; ///< description, NUL, patterns separated by ';', NUL, next description...

    /// Shows the dialog modal to `owner`; the chosen file's full path, or empty on cancel.
    QString FileName(QWidget* owner) const;

    /// The dialog FileName shows, set up but not yet shown (the caller owns it).
    QFileDialog* makeDialog(QWidget* owner) const;
};

/// The NUL-separated filter list in Qt's form: "画像 (*.bmp *.jpg)"; "*.*" means every file.
QStringList qtNameFilters(const QString& filterPattern);

} // namespace thumbrix::ui
