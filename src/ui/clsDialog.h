#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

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
    /// The same dialog, in which several files may be chosen: their full paths in the order the
    /// dialog gives them, or none on cancel.
    QStringList FileNames(QWidget* owner) const;

    /// The dialog FileName (or, for ExistingFiles, FileNames) shows, set up but not yet shown
    /// (the caller owns it).
    QFileDialog* makeDialog(QWidget* owner, QFileDialog::FileMode mode = QFileDialog::ExistingFile) const;
};

/// The NUL-separated filter list in Qt's form: "画像 (*.bmp *.jpg)"; "*.*" means every file.
QStringList qtNameFilters(const QString& filterPattern);

} // namespace thumbrix::ui
