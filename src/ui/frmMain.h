#pragma once

#include "convert/Batch.h"
#include "convert/GetPicture.h"
#include "host/PictureSurface.h"
#include "settings/Settings.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QMimeData;
class QPushButton;

namespace thumbrix::ui {

class PictureView;
class clsDialog;

/// The main window: the view that takes dropped files, its border, and two small buttons.
class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(Settings& settings, QWidget* parent = nullptr);

    /// Sizes the window, the view and its border to the target size, and blanks the view.
    void WinSize();
    /// Converts one file (or ignores it); a failure is kept for the next report.
    void GetPicture(const QString& lFileName);
    /// Takes a drop's file list, read once; the files are converted, in order, once the drop
    /// itself is over.
    void View_OLEDragDrop(const QMimeData* data);
    /// Converts the files on all cores under the busy pointer, showing each result in order and
    /// the progress in the title; the window takes no other input until the last is done.
    void convertBatch(const QStringList& paths);
    bool batchRunning() const { return batchRunning_; }
    void BTN_Click(int Index);

    /// Shows the file-open dialog; tests hand in their own.
    using FilePicker = std::function<QString(QWidget* owner, const clsDialog& dialog)>;
    void setFilePicker(FilePicker picker) { filePicker_ = std::move(picker); }

    PictureView* View() const { return view_; }
    QPushButton* BTN(int index) const { return buttons_[std::size_t(index)]; }
    const host::PictureSurface& viewSurface() const { return viewSurface_; }
    const host::PictureSurface& loadPicSurface() const { return loadPic_; }
    /// The one-pixel frame drawn on the window around the view.
    QRect Border() const { return border_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reportFailures();
    void showResult(const BatchResult& done);

    Settings& settings_;
    host::PictureSurface loadPic_; // LoadPic: never shown
    host::PictureSurface viewSurface_;
    PictureView* view_ = nullptr;
    std::array<QPushButton*, 2> buttons_ {};
    QStringList failures_;
    FilePicker filePicker_;
    QRect border_;
    bool batchRunning_ = false;
};

} // namespace thumbrix::ui
