#include "MainWindow.h"

#include "BatchReport.h"
#include "FilePicker.h"
#include "OptionsDialog.h"
#include "PictureView.h"
#include "ProgramIcon.h"
#include "ProgressStrip.h"
#include "convert/OutputChoice.h"
#include "convert/SourcePath.h"
#include "host/FileName.h"
#include "host/FileSystem.h"
#include "host/MemoryPolicy.h"
#include "picture/PictureLimits.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFontDatabase>
#include <QHash>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>

namespace thumbrix::ui {

namespace {

constexpr QPoint kViewAt(8, 24);
constexpr int kSmallestSide = 64;
// Around the view: 8 pixels left and right, 24 above and 8 below.
constexpr QSize kMargins(16, 32);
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

MainWindow::MainWindow(Settings& settings, QWidget* parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
    , settings_(settings)
    , jobs_(QThread::idealThreadCount())
{
    setWindowTitle(QStringLiteral("Thumbrix"));
    setWindowIcon(programIcon());
    setAcceptDrops(false);
    // Right after a drop the file manager it came from is the active window, and the progress
    // strip's tooltip is what tells how far the drop is.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    const QFont font = smallFont();
    optionsButton_ = new QPushButton(QStringLiteral("options"), this);
    optionsButton_->setGeometry(8, 4, 49, 16);
    browseButton_ = new QPushButton(QStringLiteral("..."), this);
    browseButton_->setGeometry(56, 4, 17, 16);
    for (QPushButton* button : { optionsButton_, browseButton_ }) {
        button->setFont(font);
        button->setAutoDefault(false);
        button->setAcceptDrops(false);
    }
    // The drawn texts are the same in every language; a screen reader reads these, in the user's.
    optionsButton_->setAccessibleName(tr("Options"));
    browseButton_->setAccessibleName(tr("Choose picture files"));
    browseButton_->setAccessibleDescription(tr("Opens the file picker; the files chosen are converted"));
    connect(optionsButton_, &QPushButton::clicked, this, &MainWindow::onOptionsClicked);
    connect(browseButton_, &QPushButton::clicked, this, &MainWindow::onBrowseClicked);

    view_ = new PictureView(viewSurface_, this);
    view_->move(kViewAt);
    connect(view_, &PictureView::dropped, this, &MainWindow::onFilesDropped);
    view_->setAccessibleName(tr("Result"));
    view_->setAccessibleDescription(tr("Drop picture files here: each is converted and shown in turn"));
    progress_ = new ProgressStrip(this);

    applyTargetSize(); // sized before it first shows
}

QSize MainWindow::roomOnScreen() const
{
    const QScreen* screen = this->screen();
    if (!screen)
        return QSize(picture::kMaxPictureSide, picture::kMaxPictureSide);
    // The frame is known once the window is shown; before that, allow for a title bar.
    const QMargins frame = windowHandle() && isVisible()
        ? windowHandle()->frameMargins()
        : QMargins(0, style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
    return screen->availableGeometry().size().shrunkBy(frame).expandedTo(kMargins + QSize(1, 1));
}

void MainWindow::applyTargetSize()
{
    // Client area: the view at (8, 24) with 8 pixels to its right and below, never smaller than
    // for a 64 × 64 view: max(Width, 64) + 16 by max(Height, 64) + 32. With a thin frame this is
    // the outer size of max(Width, 64) + 22 by max(Height, 64) + 52 pixels the layout was drawn
    // for. A larger size than the screen has room for (a hand-edited settings file) stops at the
    // screen, and the view shows the top-left part of each picture that fits. An icon's picture
    // is square.
    const QSize room = roomOnScreen() - kMargins;
    const QSize shown = shownSizeOf(settings_);
    const int width = std::clamp(shown.width(), 1, room.width());
    const int height = std::clamp(shown.height(), 1, room.height());
    const QSize client
        = QSize(std::max(width, kSmallestSide), std::max(height, kSmallestSide)).boundedTo(room) + kMargins;
    setFixedSize(client);
    shownSize_ = QSize(width, height);
    viewSurface_.resize(width, height);
    viewSurface_.blank();
    view_->resize(shownSize_);
    view_->update();
    border_ = QRect(kViewAt - QPoint(1, 1), shownSize_ + QSize(2, 2));
    progress_->setGeometry(7, client.height() - 5, client.width() - 14, 3);
    update();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The frame is known once the window manager has framed the window, which it does in its
    // own time; a window sized before that for the whole screen may reach past it. Its moves
    // and resizes meanwhile are the window manager's, not the user's.
    placing_ = true;
    QTimer::singleShot(1000, this, [this] { placing_ = false; });
    QTimer::singleShot(0, this, &MainWindow::keepFrameOnScreen);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (placing_)
        QTimer::singleShot(0, this, &MainWindow::keepFrameOnScreen);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (placing_)
        QTimer::singleShot(0, this, &MainWindow::keepFrameOnScreen);
}

void MainWindow::keepFrameOnScreen()
{
    const QScreen* screen = this->screen();
    if (!screen || !isVisible())
        return;
    const QRect room = screen->availableGeometry();
    if (room.contains(frameGeometry()))
        return;
    const bool tooLarge = frameGeometry().width() > room.width() || frameGeometry().height() > room.height();
    if (tooLarge && !batchRunning_)
        applyTargetSize(); // with the frame as it is now known
    const QRect frame = frameGeometry();
    move(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())),
        std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
}

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(border_, Qt::white);
    painter.setPen(kBorderColour);
    painter.drawRect(border_.adjusted(0, 0, -1, -1));
}

void MainWindow::convertFile(const QString& fileName)
{
    convertBatch({ fileName }, Pointer::Default);
}

void MainWindow::onFilesDropped(const QMimeData* data)
{
    QStringList paths;
    const QList<QUrl> urls = data->urls(); // read once
    for (const QUrl& url : urls) {
        if (const QString path = host::fileNameFromUrl(url); !path.isEmpty())
            paths << host::absolutePath(path); // a ".." in it resolved as the system does
    }
    // The drop ends first: the source of the drag is not kept waiting while files convert.
    convertSoon(paths);
}

void MainWindow::convertSoon(const QStringList& paths)
{
    if (paths.isEmpty() || batchRunning_)
        return;
    batchRunning_ = true;
    QTimer::singleShot(0, this, [this, paths] { convertBatch(paths); });
}

void MainWindow::convertBatch(const QStringList& paths, Pointer pointer)
{
    batchRunning_ = true;
    stopAsked_ = false;
    closeAsked_ = false;
    const Settings snapshot = settings_;
    // A folder is passed over without a word, even one named like a picture (album.jpg), as
    // the converter passes folders over.
    QStringList files;
    for (const QString& path : paths) {
        if (host::pathKind(path) != host::PathKind::Folder)
            files << path;
    }
    const std::vector<BatchItem> items = planBatch(files, snapshot);
    std::vector<bool> converted(items.size(), false), finished(items.size(), false);
    BatchOutcome outcome;
    BatchSummary summary;
    {
        std::optional<BusyPointer> busy;
        if (pointer == Pointer::Busy)
            busy.emplace(this);
        qApp->installEventFilter(this);
        const QString title = windowTitle();
        const std::size_t total = items.size();
        progress_->start(int(total));

        BatchControl control;
        control.stopRequested = [this] { return stopAsked_.load(); };
        control.viewPart = shownSize_; // the view shows no more of a picture than this
        // Results reach this thread in order, each as soon as it and all before it are done.
        const auto take = [&, this](std::size_t index, const BatchResult& done) {
            setWindowTitle(QStringLiteral("%1 %2/%3").arg(title).arg(index + 1).arg(total));
            progress_->setDone(int(index + 1));
            finished[index] = true;
            if (done.result.outcome == ConversionResult::Outcome::Converted) {
                converted[index] = true;
                ++outcome.converted;
                if (!done.result.note.isEmpty())
                    outcome.notes << FileLine { host::displayFileName(done.result.source), done.result.note };
            } else if (done.result.outcome == ConversionResult::Outcome::Failed) {
                outcome.failures << FileLine { host::displayFileName(done.result.source), done.result.error };
            }
            showResult(done);
        };
        QEventLoop loop;
        // As many results wait for the window as the workers run ahead of the last one handed on.
        const int threads = std::clamp<int>(jobs_, 1, int(std::max<std::size_t>(total, 1)));
        handOff_.emplace(2 * std::size_t(threads));
        std::jthread worker([&, this] {
            summary = runBatch(
                items, snapshot, jobs_,
                [&, this](std::size_t index, const BatchResult& done) {
                    handOff_->waitForRoom();
                    QMetaObject::invokeMethod(
                        this,
                        [this, &take, index, done] {
                            take(index, done);
                            handOff_->shown();
                        },
                        Qt::QueuedConnection);
                },
                control);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
        QCoreApplication::sendPostedEvents(this); // results still on their way
        setWindowTitle(title);
        progress_->finish();
        qApp->removeEventFilter(this);
        host::releaseKeptMemory();
    }
    batchRunning_ = false;

    outcome.stopped = summary.stopped;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].output.isEmpty())
            continue; // passed over without a word
        ++outcome.accepted;
        if (!finished[k])
            ++outcome.notStarted;
    }
    for (const ReplacedOutput& r : replacedOutputs(items, converted)) {
        outcome.replaced << FileLine { host::displayFileName(items[r.item].source),
            BatchReport::replacedReason(
                host::displayFileName(items[r.by].source), host::displayFileName(items[r.item].output)) };
    }
    // An output that a later file of the drop wrote again is one file written, not two.
    outcome.written = int(outputsWritten(items, converted));

    if (closeAsked_ && !outcome.namesFiles()) {
        // The window goes as asked; the counts of the stop go where a terminal may show them.
        if (outcome.worthTelling())
            std::fputs(qUtf8Printable(BatchReport::summaryText(outcome) + u'\n'), stderr);
        close();
        return;
    }
    if (outcome.worthTelling()) {
        BatchReport* box = report(outcome);
        // Failed and replaced files are told on the way out too: the window goes once it is read.
        if (closeAsked_)
            connect(box, &QDialog::finished, this, &QWidget::close);
    }
}

void MainWindow::showResult(const BatchResult& done)
{
    if (done.result.outcome != ConversionResult::Outcome::Converted)
        return;
    // The batch hands on only the part of the picture that the view shows.
    viewSurface_.resize(done.view.width(), done.view.height());
    viewSurface_.setPicture(done.view);
    viewSurface_.refresh();
}

void MainWindow::requestStop(bool thenClose)
{
    closeAsked_ = closeAsked_ || thenClose;
    if (!stopAsked_.exchange(true))
        progress_->setStopping();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // While a batch runs the windows repaint but take no input, except that Esc and the close
    // box of this window stop it.
    const bool mine = watched == this || watched == windowHandle()
        || (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (mine && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            requestStop(false);
        break;
    case QEvent::Close:
        if (watched == this || watched == windowHandle())
            requestStop(true);
        event->ignore(); // a close event that is left accepted closes the window all the same
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    return watched->isWidgetType() || watched->isWindowType();
}

void MainWindow::onOptionsClicked()
{
    OptionsDialog options(settings_);
    options.setWindowModality(Qt::ApplicationModal);
    options.exec();
    applyTargetSize();
    keepFrameOnScreen();
}

void MainWindow::onBrowseClicked()
{
    FilePicker picker;
    picker.title = QStringLiteral("画像ファイルを選択");
    QString pictures;
    for (const QString& extension : acceptedExtensions())
        pictures += QStringLiteral("*.") + extension + u';';
    picker.filterPattern = QStringLiteral("画像") + QChar(u'\0') + pictures + QChar(u'\0')
        + QStringLiteral("全て") + QChar(u'\0') + QStringLiteral("*.*");
    // Several files may be picked; they convert as one drop of them, without the busy pointer of
    // a drop.
    const QStringList paths = fileChooser_ ? fileChooser_(this, picker) : picker.pickFiles(this);
    if (!paths.isEmpty())
        convertBatch(paths, Pointer::Default);
}

BatchReport* MainWindow::report(const BatchOutcome& outcome)
{
    auto* box = new BatchReport(outcome, windowTitle(), this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("failureReport"));
    box->open();
    return box;
}

} // namespace thumbrix::ui
