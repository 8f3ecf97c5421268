#pragma once

#include "ResultHandOff.h"
#include "convert/Batch.h"
#include "picture/PictureSurface.h"
#include "settings/Settings.h"

#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <optional>

class QMimeData;
class QPushButton;

namespace thumbrix::ui {

class BatchReport;
class FilePicker;
class PictureView;
class ProgressStrip;
struct BatchOutcome;

/// The main window: the view that takes dropped files, its border, and two small buttons.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(Settings& settings, QWidget* parent = nullptr);

    /// Sizes the window, the view and its border to the target size, as far as the screen has
    /// room, and blanks the view.
    void applyTargetSize();
    /// Converts one file (or ignores it), as a pick in the file-open dialog does.
    void convertFile(const QString& fileName);

    /// Converts the files as one drop of them once the event loop runs again, unless a batch is
    /// on its way or running already.
    void convertSoon(const QStringList& paths);

    enum class Pointer { Busy, Default };
    /// Converts the files as one drop of them, on all cores: each result shows in order, the
    /// progress in the window's margin and title. Esc or the close box stops it: the files being
    /// converted finish, no other starts (the close box then closes the window, once the report
    /// is read if it names failed or replaced files). The window takes no other input until then;
    /// a report follows if there is anything to tell.
    void convertBatch(const QStringList& paths, Pointer pointer = Pointer::Busy);
    bool batchRunning() const { return batchRunning_; }
    /// The results of the batch running or last run that are on their way to the view.
    const ResultHandOff* resultsOnTheirWay() const { return handOff_ ? &*handOff_ : nullptr; }

    /// Shows the file-open dialog and gives the chosen files; tests hand in their own.
    using FileChooser = std::function<QStringList(QWidget* owner, const FilePicker& picker)>;
    void setFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }
    /// How many files convert at once: one per core unless set.
    void setJobs(int jobs) { jobs_ = jobs; }

    PictureView* view() const { return view_; }
    QPushButton* optionsButton() const { return optionsButton_; }
    QPushButton* browseButton() const { return browseButton_; }
    ProgressStrip* progress() const { return progress_; }
    const picture::PictureSurface& viewSurface() const { return viewSurface_; }
    /// The one-pixel frame drawn on the window around the view.
    QRect border() const { return border_; }

public slots:
    /// Shows the options dialog, then sizes the window to the target size it leaves.
    void onOptionsClicked();
    /// Shows the file-open dialog; the chosen files convert as one drop of them.
    void onBrowseClicked();
    /// Takes a drop's file list, read once; the files are converted, in order, once the drop
    /// itself is over.
    void onFilesDropped(const QMimeData* data);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize roomOnScreen() const;
    void keepFrameOnScreen();
    void requestStop(bool thenClose);
    void showResult(const BatchResult& done);
    BatchReport* report(const BatchOutcome& outcome);

    Settings& settings_;
    picture::PictureSurface viewSurface_; // what the view shows: never more than fits the window
    QSize shownSize_; // the largest part of a picture that the view shows
    PictureView* view_ = nullptr;
    ProgressStrip* progress_ = nullptr;
    QPushButton* optionsButton_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    FileChooser fileChooser_;
    QRect border_;
    int jobs_;
    bool batchRunning_ = false;
    std::atomic<bool> stopAsked_ = false;
    std::optional<ResultHandOff> handOff_; // of the batch running or last run
    bool closeAsked_ = false;
    bool placing_ = false; // just shown: the window manager is still framing and placing it
};

} // namespace thumbrix::ui
