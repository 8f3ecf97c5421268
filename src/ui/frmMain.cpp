/*
 * Runs the main window: it lays out the view and two buttons, takes dropped or picked files, has
 * them converted, shows the pictures and reports the failures. A drop goes through
 * View_OLEDragDrop to convertBatch, whose worker thread posts each result back to the window's
 * thread for showResult; a picked file is converted directly by GetPicture. Both paths collect
 * failures in failures_, which reportFailures shows and empties. batchRunning_ spans the time from
 * an accepted drop to the end of its batch and keeps a second drop out.
 */
#include "frmMain.h"

#include "PictureView.h"
#include "clsDialog.h"
#include "frmOption.h"
#include "host/FileName.h"
#include "host/MemoryPolicy.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFontDatabase>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <thread>

namespace thumbrix::ui {

namespace {

constexpr QPoint kViewAt(8, 24);
constexpr int kSmallestSide = 64;
constexpr int kLargestSide = 16384;
const QColor kBorderColour(128, 0, 0);

QFont smallFont()
{
    // "Small Fonts" where it exists, else the system's sans-serif at the same small size.
    QFont font(QStringLiteral("Small Fonts"));
    if (!QFontDatabase::families().contains(font.family()))
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(6.75);
    return font;
}

// Restores the window's pointer however the conversion ends.
class BusyPointer {
public:
    explicit BusyPointer(QWidget* window)
        : window_(window)
    {
        window_->setCursor(Qt::WaitCursor);
    }
    ~BusyPointer() { window_->unsetCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    QWidget* window_;
};

} // namespace

frmMain::frmMain(Settings& settings, QWidget* parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
    , settings_(settings)
{
    // convertBatch reads this title back, extends it with the progress and restores it afterwards.
    setWindowTitle(QStringLiteral("Thumbrix"));
    setWindowIcon(QIcon(QStringLiteral(":/thumbrix/icon.png")));
    setAcceptDrops(false);

    const QFont font = smallFont();
    const QRect buttonRects[2] = { { 8, 4, 49, 16 }, { 56, 4, 17, 16 } };
    const QString captions[2] = { QStringLiteral("options"), QStringLiteral("...") };
    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(captions[i], this);
        button->setGeometry(buttonRects[i]);
        button->setFont(font);
        button->setAutoDefault(false);
        button->setAcceptDrops(false);
        connect(button, &QPushButton::clicked, this, [this, i] { BTN_Click(i); });
        buttons_[std::size_t(i)] = button;
    }

    // The view must exist before WinSize runs, which resizes it through view_.
    view_ = new PictureView(viewSurface_, this);
    view_->move(kViewAt);
    connect(view_, &PictureView::dropped, this, &frmMain::View_OLEDragDrop);

    WinSize(); // Form_Load: sized before it first shows
}

void frmMain::WinSize()
{
    // A hand-edited settings file may hold any size; the view never asks for more than a side a
    // picture may have.
    const int width = std::clamp(settings_.Width, 1, kLargestSide);
    const int height = std::clamp(settings_.Height, 1, kLargestSide);
    // Client area: the view at (8, 24) with 8 pixels to its right and below, never smaller than
    // for a 64 × 64 view: max(Width, 64) + 16 by max(Height, 64) + 32. With a thin frame this is
    // the outer size of max(Width, 64) + 22 by max(Height, 64) + 52 pixels the layout was drawn for.
    setFixedSize(std::max(width, kSmallestSide) + 16, std::max(height, kSmallestSide) + 32);
    viewSurface_.resize(width, height);
    viewSurface_.blank();
    view_->resize(width, height);
    view_->update();
    // The frame lies one pixel outside the view on every side. For a 32 × 100 target the window is
    // 80 × 132 and the frame starts at (7, 23), measuring 34 × 102.
    border_ = QRect(kViewAt - QPoint(1, 1), QSize(width + 2, height + 2));
    update();
}

void frmMain::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(border_, Qt::white);
    painter.setPen(kBorderColour);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // so both are reduced by one to stay inside border_.
    painter.drawRect(border_.adjusted(0, 0, -1, -1));
}

void frmMain::GetPicture(const QString& lFileName)
{
    // The qualified name is needed: inside the class, plain GetPicture finds this method and not
    // the conversion function.
    const ConversionResult result = thumbrix::GetPicture(lFileName, settings_, loadPic_, viewSurface_);
    if (result.outcome == ConversionResult::Outcome::Failed)
        failures_ << describeFailure(result);
}

void frmMain::View_OLEDragDrop(const QMimeData* data)
{
    QStringList paths;
    const QList<QUrl> urls = data->urls(); // read once
    for (const QUrl& url : urls) {
        if (const QString path = host::fileNameFromUrl(url); !path.isEmpty())
            paths << QDir::toNativeSeparators(path);
    }
    if (paths.isEmpty() || batchRunning_)
        return;
    // Set here and not only in convertBatch, so that a drop arriving before the timer fires is
    // refused. The timer's lambda holds its own copy of the paths, because the mime data belongs
    // to the drop.
    batchRunning_ = true;
    // The drop ends first: the source of the drag is not kept waiting while files convert.
    QTimer::singleShot(0, this, [this, paths] { convertBatch(paths); });
}

void frmMain::convertBatch(const QStringList& paths)
{
    batchRunning_ = true;
    {
        const BusyPointer busy(this);
        qApp->installEventFilter(this);
        const QString title = windowTitle();
        // The worker reads this copy, so the batch keeps one set of settings from start to end.
        const Settings snapshot = settings_;
        const auto items = planBatch(paths, snapshot);
        const std::size_t total = items.size();

        QEventLoop loop;
        // The worker uses items, snapshot and loop by reference; they outlive it because it is
        // joined before this block ends.
        std::jthread worker([&, this] {
            runBatch(items, snapshot, QThread::idealThreadCount(),
                [&, this](std::size_t index, const BatchResult& done) {
                    // Widgets may be touched only on the window's thread, so the result is copied
                    // into a queued call. The index counts from 0: the first of five files shows
                    // as 1/5.
                    QMetaObject::invokeMethod(
                        this,
                        [this, index, total, done, title] {
                            setWindowTitle(QStringLiteral("%1 %2/%3").arg(title).arg(index + 1).arg(total));
                            showResult(done);
                        },
                        Qt::QueuedConnection);
                });
            // Queued, so that a batch that ends before exec starts still stops the loop; a direct
            // quit would be lost then.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
        // Must come before the title is restored, or a late result would put its progress text
        // back.
        QCoreApplication::sendPostedEvents(this); // results still on their way
        setWindowTitle(title);
        qApp->removeEventFilter(this);
        host::releaseKeptMemory();
    }
    // The pointer and the input filter are already restored here, so the report can be answered.
    batchRunning_ = false;
    reportFailures();
}

void frmMain::showResult(const BatchResult& done)
{
    if (done.result.outcome == ConversionResult::Outcome::Failed)
        failures_ << describeFailure(done.result);
    // Any other outcome leaves the picture already in view.
    if (done.result.outcome != ConversionResult::Outcome::Converted)
        return;
    // The surface takes the result's size, while the window and the frame keep what WinSize gave
    // them.
    viewSurface_.resize(done.view.width(), done.view.height());
    viewSurface_.setPicture(done.view);
    viewSurface_.refresh();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // While a batch runs the windows repaint but take no input, and cannot be closed.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        // True discards the event. The filter sits on the application, so it covers other windows
        // too; the queued calls that bring results are not in the list and pass.
        return watched->isWidgetType() || watched->isWindowType();
    default:
        return false;
    }
}

void frmMain::BTN_Click(int Index)
{
    if (Index == 0) {
        frmOption options(settings_);
        options.setWindowModality(Qt::ApplicationModal);
        options.exec();
        // Runs however the dialog was closed, so even unchanged settings blank the view.
        WinSize();
    } else if (Index == 1) {
        clsDialog dialog;
        dialog.SelectTitle = QStringLiteral("画像ファイルを選択");
        // qtNameFilters turns this into "画像 (*.bmp *.jpg *.jpeg *.ico)" and "全て (*)"; the empty
        // part after the last semicolon is skipped.
        dialog.FilterPattern = QStringLiteral("画像") + QChar(u'\0')
            + QStringLiteral("*.bmp;*.jpg;*.jpeg;*.ico;") + QChar(u'\0') + QStringLiteral("全て")
            + QChar(u'\0') + QStringLiteral("*.*");
        const QString path = filePicker_ ? filePicker_(this, dialog) : dialog.FileName(this);
        if (!path.isEmpty()) {
            GetPicture(path);
            reportFailures();
        }
    }
}

void frmMain::reportFailures()
{
    if (failures_.isEmpty())
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
        failures_.size() == 1 ? QStringLiteral("This file was not converted:")
                              : QStringLiteral("These %1 files were not converted:").arg(failures_.size()),
        QMessageBox::Ok, this);
    box->setInformativeText(failures_.join(u'\n'));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("failureReport"));
    // open returns at once, so the list is emptied here, after its text was copied into the box;
    // the next report starts afresh.
    failures_.clear();
    box->open();
}

} // namespace thumbrix::ui
