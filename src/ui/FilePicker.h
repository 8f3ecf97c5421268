#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace thumbrix::ui {

/// Qt's file-open dialog, which also takes a file whose name is not UTF-8: Qt reads such a name
/// with U+FFFD in place of its odd bytes, finds no file by it and would say so.
class FileOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    using QFileDialog::QFileDialog;

    /// The chosen files by their own names, once the dialog is accepted.
    QStringList chosenFiles() const;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QStringList chosen_; // set when a name that is not UTF-8 was chosen
};

/// What the file-open dialog asks for, and the dialog itself: only an existing file can be chosen.
class FilePicker {
public:
    QString title; ///< the dialog's title
    QString initialFolder; ///< the folder shown first; empty leaves it to the toolkit
    QString filterPattern; ///< description, NUL, patterns separated by ';', NUL, next description...

    /// Shows the dialog modal to `owner`; the chosen file's full path, or empty on cancel.
    QString pickFile(QWidget* owner) const;
    /// The same dialog, in which several files may be chosen: their full paths in the order the
    /// dialog gives them, or none on cancel.
    QStringList pickFiles(QWidget* owner) const;

    /// The dialog pickFile (or, for ExistingFiles, pickFiles) shows, set up but not yet shown.
    std::unique_ptr<FileOpenDialog> makeDialog(
        QWidget* owner, QFileDialog::FileMode mode = QFileDialog::ExistingFile) const;
};

/// The NUL-separated filter list in Qt's form: "画像 (*.bmp *.jpg)"; "*.*" means every file.
QStringList qtNameFilters(const QString& filterPattern);

} // namespace thumbrix::ui
