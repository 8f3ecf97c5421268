/*
 * Drives the main window and its batch report from outside, as a user would, and checks the
 * results in the widgets, the pixels and the files on disk. Most tests fill a temporary folder
 * with small pictures, build a window on a Settings object and hand it files, either through
 * synthetic drop events or through convertFile(). The drop helpers return after the batch has
 * ended, so a test that needs to act in the middle of one hangs a PaintSpy on the view and works
 * from inside its paint events. Afterwards the tests compare the view's surface with the written
 * tx_ file, and the report's summary and list with the expected counts. Settings, window, recorded
 * values and spy are declared in that order, so that each outlives what refers to it.
 */
#include "ui/MainWindow.h"
#include "picture/PictureDecoder.h"
#include "ui/BatchReport.h"
#include "ui/FilePicker.h"
#include "ui/OptionsDialog.h"
#include "ui/PictureView.h"
#include "ui/ProgramIcon.h"
#include "ui/ProgressStrip.h"

#include "Fixtures.h"
#include "QtPrinters.h"
#include "SharpView.h"
#include "TestSettings.h"
#include "TextFits.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

#include <thread>

using namespace thumbrix;
using thumbrix::ui::MainWindow;

namespace {

// What the platform sends a widget for a drop: enter, move, then the drop itself. The source
// offers a copy or a move and proposes the move (Shift held); every step must take a copy.
void drop(MainWindow& window, QMimeData* data)
{
    // The asserts in this helper end the helper alone: after a failure here the calling test goes
    // on with its own checks.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(QPoint(5, 5), offered, data, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(enter.proposedAction(), Qt::MoveAction);
    QApplication::sendEvent(window.view(), &enter);
    QDragMoveEvent move(QPoint(5, 5), offered, data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(window.view(), &move);
    QDropEvent event(QPointF(5, 5), offered, data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(window.view(), &event);
    // A drop without URLs goes through the same three events, but nothing is expected of their
    // acceptance; the wait below then ends at once because no batch was started.
    if (data->hasUrls()) {
        for (const QDropEvent* e : std::initializer_list<const QDropEvent*> { &enter, &move, &event }) {
            EXPECT_TRUE(e->isAccepted()) << e->type();
            EXPECT_EQ(e->dropAction(), Qt::CopyAction) << e->type();
        }
    }
    // The files are converted once the drop is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.batchRunning(); }, 30000));
}

// Calls back whenever the widget it watches paints.
class PaintSpy : public QObject {
public:
    // The callbacks passed in capture locals of the test by reference, so the spy is declared
    // after those locals, or taken off the view before they lose their meaning.
    explicit PaintSpy(std::function<void()> onPaint)
        : onPaint_(std::move(onPaint))
    {
    }
    // An event filter runs before the watched widget handles the event, so the callback sees the
    // window's state just ahead of the painting. It runs on the GUI thread, inside the batch's own
    // event handling, and may therefore send input or hold the window up.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            onPaint_();
        // Returning true would swallow the event, and the view would not paint.
        return false;
    }

private:
    std::function<void()> onPaint_;
};

// Looks the report up by object name among the window's descendants. A null result is what tests
// use to prove that there was nothing to report.
ui::BatchReport* failureReport(MainWindow& window)
{
    return window.findChild<ui::BatchReport*>(QStringLiteral("failureReport"));
}

void dropFiles(MainWindow& window, const QStringList& paths)
{
    // The mime data can live on the stack because drop() waits for the batch before it returns.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    drop(window, &data);
}

TEST(MainWindow, LayoutFollowsTheTargetSize)
{
    // The expected client size is the target plus 16 across and 32 down, but no less than 80 by
    // 96. So 65 wide gives 81, while 16 wide stays at 80, and 16 by 200 gives 80 by 232.
    const struct {
        int width, height;
        QSize client;
    } cases[] = {
        { 64, 64, { 80, 96 } },
        { 16, 200, { 80, 232 } },
        { 65, 64, { 81, 96 } },
        { 640, 480, { 656, 512 } },
        { 16, 16, { 80, 96 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Settings s = defaultSettings();
        s.width = c.width;
        s.height = c.height;
        MainWindow window(s);
        EXPECT_EQ(window.size(), c.client);
        EXPECT_EQ(window.minimumSize(), window.maximumSize()); // not resizable
        EXPECT_EQ(window.view()->geometry(), QRect(8, 24, c.width, c.height));
        // The border is one pixel outside the view on all sides: 8 - 1 = 7, 24 - 1 = 23, and two
        // pixels are added to each dimension.
        EXPECT_EQ(window.border(), QRect(7, 23, c.width + 2, c.height + 2));
        EXPECT_EQ(window.viewSurface().image().size(), QSize(c.width, c.height));
        // The buttons keep their places whatever the target size. The first covers columns 8 to 56
        // and the second starts at 56, so they share one column; the second ends at column 72,
        // flush with the border of a 64-wide target.
        EXPECT_EQ(window.optionsButton()->geometry(), QRect(8, 4, 49, 16));
        EXPECT_EQ(window.browseButton()->geometry(), QRect(56, 4, 17, 16));
        // The progress strip lies in the margin below the border, inside the window.
        const QRect strip = window.progress()->geometry();
        // QRect::bottom() is the last row inside the rectangle, so the strip may start on the very
        // next row but not on the border itself.
        EXPECT_GT(strip.top(), window.border().bottom());
        EXPECT_TRUE(QRect(QPoint(0, 0), window.size()).contains(strip));
        EXPECT_FALSE(window.progress()->isVisible());
    }
}

TEST(MainWindow, WindowLooksAsDesigned)
{
    Settings s = defaultSettings();
    MainWindow window(s);
    EXPECT_EQ(window.windowTitle(), "Thumbrix");
    EXPECT_EQ(window.optionsButton()->text(), "options");
    EXPECT_EQ(window.browseButton()->text(), "...");
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(window.view()->acceptDrops());
    EXPECT_FALSE(window.acceptDrops());
    EXPECT_FALSE(window.optionsButton()->acceptDrops());
    EXPECT_EQ(textsThatDoNotFit(&window), QStringList {});

    // grab() renders the window without showing it. The coordinates below are device pixels, which
    // match the layout's numbers at a scale of 1.
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(shot.pixelColor(7, 23), QColor(128, 0, 0)); // the border's corner
    // The opposite corner: the border starts at 7 and 23 and is 66 pixels long each way, so its
    // last column is 72 and its last row 88.
    EXPECT_EQ(shot.pixelColor(8 + 64, 24 + 64), QColor(128, 0, 0));
    EXPECT_EQ(shot.pixelColor(30, 40), QColor(Qt::white)); // the blank view
}

// The program's icon at every size it is drawn at, as drawn, not the toolkit's stand-in.
void expectProgramIcon(const QWidget& w)
{
    const QIcon icon = w.windowIcon();
    for (const int side : ui::kProgramIconSizes) {
        SCOPED_TRACE(testing::Message() << w.metaObject()->className() << " " << side);
        // QIcon can scale a larger picture down to a requested size, so asking for the pixmap
        // alone would not show that this size is really stored.
        EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side)));
        const QImage drawn(QStringLiteral(THUMBRIX_ASSETS "/icons/thumbrix-%1.png").arg(side));
        ASSERT_FALSE(drawn.isNull());
        // QImage's comparison also looks at the pixel format, so both sides are brought to the
        // same one first.
        EXPECT_EQ(icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32),
            drawn.convertToFormat(QImage::Format_ARGB32));
    }
}

TEST(MainWindow, TheWindowAndItsDialogsCarryTheProgramsIcon)
{
    QTemporaryDir dir;
    Settings s = defaultSettings();
    s.iniPath = dir.filePath("Thumbrix.ini");
    MainWindow window(s);
    expectProgramIcon(window);
    ui::OptionsDialog options(s); // opened without an owner
    expectProgramIcon(options);
    ui::BatchOutcome stopped;
    stopped.stopped = true;
    expectProgramIcon(ui::BatchReport(stopped, window.windowTitle(), nullptr));
}

TEST(MainWindow, DropConvertsEveryFileInOrderAndReportsFailuresOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("a.jpg"), 120, 60, qRgb(200, 0, 0), "JPEG"));
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("b.txt"), "<svg/>"));
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("c.bmp"), 50, 100, qRgb(0, 0, 200), "BMP"));
    Settings s = defaultSettings();
    // With this setting the result keeps the source's proportions inside the 64 by 64 target: the
    // 50 by 100 picture is scaled by 0.64 to 32 by 64. Under the default settings the 300 by 200
    // pictures further down fill the whole 64 by 64.
    s.stretch = 1;
    MainWindow window(s);
    window.show();

    // The events don't take ownership of the data, so the test keeps it alive through the batch
    // and deletes it at the end.
    auto* data = new QMimeData;
    // Five URLs, of which three count: the text file and the folder are passed over without a
    // word, while the missing picture is accepted by its name and then fails. That gives "2 of 3"
    // in the summary, with one file listed.
    data->setUrls({ QUrl::fromLocalFile(dir.filePath("a.jpg")), QUrl::fromLocalFile(dir.filePath("b.txt")),
        QUrl::fromLocalFile(dir.filePath("missing.jpg")), QUrl::fromLocalFile(dir.filePath("c.bmp")),
        QUrl::fromLocalFile(dir.path()) });
    drop(window, data);

    EXPECT_TRUE(QFileInfo::exists(dir.filePath("tx_a.bmp")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tx_b.bmp")));
    ASSERT_TRUE(QFileInfo::exists(dir.filePath("tx_c.bmp")));
    // The view shows the last accepted file's result, at its fitted size.
    const QImage last = picture::loadPicture(dir.filePath("tx_c.bmp"), 0).image;
    EXPECT_EQ(last.size(), QSize(32, 64));
    EXPECT_EQ(window.viewSurface().image(), last);
    EXPECT_EQ(window.view()->size(), QSize(32, 64));
    // The view shrinks to 32 by 64, but the border still frames the full target, 64 + 2 pixels
    // each way.
    EXPECT_EQ(window.border(), QRect(7, 23, 66, 66)); // the border keeps its size
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor); // the busy pointer is gone

    ui::BatchReport* report = failureReport(window);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(
        report->summary()->text(), "Converted: 2 of 3 files.\nCould not be converted: 1 (listed below).");
    const QString details = report->details()->wholeText();
    EXPECT_TRUE(details.startsWith(dir.filePath("missing.jpg") + ": ")) << details.toStdString();
    EXPECT_FALSE(details.contains("b.txt"));
    // The search by type alone catches any second report, even one without the object name.
    EXPECT_EQ(window.findChildren<ui::BatchReport*>().size(), 1);
    delete data;
}

TEST(MainWindow, AFolderNamedLikeAPicturePassesSilently)
{
    QTemporaryDir dir;
    // The name would pass as a picture's, so the folder has to be recognised as a folder; counted
    // as an accepted file it would fail and bring up a report.
    ASSERT_TRUE(QDir(dir.path()).mkdir("album.jpg"));
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("a.jpg"), 10, 10, qRgb(1, 2, 3), "JPEG"));
    Settings s = defaultSettings();
    MainWindow window(s);
    window.show();
    dropFiles(window, { dir.filePath("album.jpg"), dir.filePath("a.jpg") });
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("tx_a.bmp")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tx_album.bmp")));
    EXPECT_EQ(failureReport(window), nullptr);
}

TEST(MainWindow, BusyPointerShowsWhileADropIsConverted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("a.bmp"), 10, 10, qRgb(1, 2, 3), "BMP"));
    Settings s = defaultSettings();
    MainWindow window(s);
    window.show();
    // A window that is not exposed gets no paint events, and the spy below would have nothing to
    // record.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Starts as a shape that the checks don't expect, so the test fails if the view did not paint
    // at all. Each paint overwrites it, which leaves the pointer of the last paint before drop()
    // returned.
    Qt::CursorShape during = Qt::BlankCursor;
    // The view repaints after each file: look at the window's pointer then.
    PaintSpy spy([&] { during = window.cursor().shape(); });
    window.view()->installEventFilter(&spy);

    auto* data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(dir.filePath("a.bmp")) });
    drop(window, data);
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(failureReport(window), nullptr);
    delete data;
}

TEST(MainWindow, DropOfTextConvertsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("a.bmp"), 10, 10, qRgb(1, 2, 3), "BMP"));
    Settings s = defaultSettings();
    MainWindow window(s);
    auto* data = new QMimeData;
    // The text is the path of an existing, convertible picture, so the kind of data alone must
    // make the window leave it.
    data->setText(dir.filePath("a.bmp"));
    drop(window, data);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tx_a.bmp")));
    EXPECT_EQ(failureReport(window), nullptr);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    delete data;
}

} // namespace

namespace {

TEST(MainWindow, BatchShowsProgressAndTakesNoOtherInput)
{
    QTemporaryDir dir;
    QList<QUrl> urls;
    for (int i = 0; i < 12; ++i) {
        const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        // Every picture differs in width and in its red value, 10 times its number, so the last
        // result can't be mistaken for an earlier one: p11 is 211 wide with a red of 110.
        ASSERT_TRUE(fixtures::writeSolid(path, 200 + i, 150, qRgb(10 * i, 0, 0), "JPEG"));
        urls << QUrl::fromLocalFile(path);
    }
    Settings s = defaultSettings();
    MainWindow window(s);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int picks = 0;
    // Stands in for the file dialog: it counts how often the browse button gets through and
    // returns an empty list, so that no batch starts from it.
    window.setFileChooser([&](QWidget*, const ui::FilePicker&) {
        ++picks;
        return QStringList();
    });

    QStringList titles;
    QList<int> strip;
    // Each paint notes the title and the strip's count, then tries the browse button in the middle
    // of the batch. If that click were taken, picks would no longer be 0 at the end.
    PaintSpy spy([&] {
        titles << window.windowTitle();
        if (window.progress()->isVisible())
            strip << window.progress()->done();
        if (window.batchRunning())
            QTest::mouseClick(window.browseButton(), Qt::LeftButton); // swallowed while the batch runs
    });
    window.view()->installEventFilter(&spy);

    auto* data = new QMimeData;
    data->setUrls(urls);
    drop(window, data);
    EXPECT_TRUE(titles.contains("Thumbrix 12/12"));
    EXPECT_EQ(window.windowTitle(), "Thumbrix");
    // The strip in the window's margin counted every file, and is gone afterwards.
    ASSERT_FALSE(strip.isEmpty());
    // Painting can skip counts when several results arrive between two paints, so the numbers are
    // required to rise or stay equal rather than to be exactly 1 to 12.
    EXPECT_TRUE(std::is_sorted(strip.begin(), strip.end()));
    EXPECT_EQ(strip.back(), 12);
    EXPECT_EQ(window.progress()->total(), 12);
    EXPECT_FALSE(window.progress()->isVisible());
    EXPECT_EQ(failureReport(window), nullptr); // nothing to tell
    EXPECT_EQ(picks, 0);
    const QImage last = picture::loadPicture(dir.filePath("tx_p11.bmp"), 0).image;
    EXPECT_EQ(window.viewSurface().image(), last);
    window.view()->removeEventFilter(&spy);
    // The same click as during the batch, now outside it, proves that the earlier ones were really
    // blocked and not just aimed badly.
    QTest::mouseClick(window.browseButton(), Qt::LeftButton); // and taken again afterwards
    EXPECT_EQ(picks, 1);
    delete data;
}

} // namespace

namespace {

TEST(MainWindow, ViewShowsEachPicturePixelAsAWholeBlockOfDevicePixels)
{
    QTemporaryDir dir;
    const QImage pixels = everyPixelItsOwn();
    ASSERT_TRUE(pixels.save(dir.filePath("p.bmp"), "BMP"));
    Settings s = defaultSettings();
    // The target has the size of the source, so conversion leaves the pixels alone and the drawing
    // can be compared with the source itself.
    s.width = s.height = 16;
    MainWindow window(s);
    window.convertFile(dir.filePath("p.bmp"));

    // The block is the scale rounded down to a whole number: at 2.5 a picture pixel covers 2 by 2
    // device pixels, and at 1.5 just one, because uneven blocks would blur or distort the picture.
    const struct {
        qreal ratio;
        int block;
    } cases[] = { { 1.0, 1 }, { 2.0, 2 }, { 3.0, 3 }, { 1.5, 1 }, { 1.25, 1 }, { 2.5, 2 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.ratio);
        // Large enough for the whole view at that scale: 1.25 gives 20 device pixels and 2.5 gives
        // 40, of which the 16 picture pixels use 16 and 32.
        const int side = int(std::ceil(16 * c.ratio));
        QImage screen(side, side, QImage::Format_RGB32);
        // Has to be set before the painter is opened, so that the view draws in its own 16 units
        // and the painter maps them to device pixels.
        screen.setDevicePixelRatio(c.ratio);
        screen.fill(Qt::black);
        QPainter painter(&screen);
        window.view()->render(&painter);
        // The painter must let go of the image before its pixels are read.
        painter.end();
        expectSharpView(screen, pixels, c.block);
    }
    // The saved file holds exactly the converted pixels, whatever the screen.
    EXPECT_EQ(picture::loadPicture(dir.filePath("tx_p.bmp"), 0).image, pixels);
}

// The view shows a result as written: a format that keeps transparency shows its transparent
// parts over a light checkerboard; a BMP holds the source laid over white.
TEST(MainWindow, TheViewShowsTransparentPartsOverACheckerboard)
{
    QTemporaryDir dir;
    // The left half is opaque red, the right half blue with an alpha of 0. Should the alpha be
    // lost on the way, the right half would come out blue instead of showing what lies behind it.
    QImage halves(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            halves.setPixel(x, y, x < 8 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 255, 0));
    ASSERT_TRUE(halves.save(dir.filePath("h.png"), "PNG"));
    const QRgb grey = qRgb(204, 204, 204), white = qRgb(255, 255, 255);
    const struct {
        const char* format;
        const char* output;
        // The two points lie in one column, 8 rows apart, and fall on squares of different shades.
        // A plain background gives the same colour at both, as the BMP case expects.
        QRgb rightTop, rightBelow; // at (12, 2) and (12, 10)
    } cases[] = {
        { "png", "tx_h.png", grey, white },
        { "ico", "tx_h.ico", grey, white },
        { "bmp", "tx_h.bmp", white, white },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        Settings s = defaultSettings();
        s.width = s.height = 16;
        s.format = c.format;
        MainWindow window(s);
        window.convertFile(dir.filePath("h.png"));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(c.output)));
        QImage screen(16, 16, QImage::Format_RGB32);
        screen.fill(Qt::black);
        QPainter painter(&screen);
        window.view()->render(&painter);
        painter.end();
        EXPECT_EQ(screen.pixel(3, 3), qRgb(255, 0, 0));
        EXPECT_EQ(screen.pixel(12, 2), c.rightTop);
        EXPECT_EQ(screen.pixel(12, 10), c.rightBelow);
    }
}

// The entry of an icon file whose directory gives it `side`, as the PNG library reads it.
QImage iconEntry(const QString& path, int side)
{
    // Walks the icon directory: a 6-byte header with the entry count at offset 4, then 16 bytes
    // per entry with the width first, the data length at offset 8 and its position at offset 12. A
    // null image comes back if the file can't be opened, is too short, has no such entry or holds
    // no PNG there; callers see that as a wrong size.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const int count = bytes.size() >= 6 ? qFromLittleEndian<quint16>(bytes.constData() + 4) : 0;
    // The second condition keeps the reading of entries inside the file even if the count claims
    // more: one entry needs 6 + 16 = 22 bytes, two need 38.
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= bytes.size(); ++i) {
        const char* entry = bytes.constData() + 6 + 16 * i;
        // A width byte of 0 means 256, which doesn't fit in a byte. The unsigned cast matters too:
        // where char is signed, 160 would read as -96 and not be found.
        if ((std::uint8_t(entry[0]) == 0 ? 256 : std::uint8_t(entry[0])) != side)
            continue;
        const QByteArray png = bytes.mid(qFromLittleEndian<quint32>(entry + 12), qFromLittleEndian<quint32>(entry + 8));
        return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    }
    return {};
}

// An icon's view shows its picture of the target's larger side, whole, in a square view: made
// fresh, and again when the output is kept.
TEST(MainWindow, TheViewOfAnIconIsItsPictureOfTheTargetsSide)
{
    QTemporaryDir dir;
    QImage source(200, 150, QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgba(x, y, 255 - x, x < 20 ? 0 : 255));
    ASSERT_TRUE(source.save(dir.filePath("g.png"), "PNG"));
    Settings s = defaultSettings();
    s.width = 160;
    s.height = 120;
    s.format = QStringLiteral("ico");
    // The list names 256 alone, yet the file must also hold an entry of 160, the larger side of
    // the 160 by 120 target, because that is the one the view shows.
    s.iconSizes = QStringLiteral("256");
    MainWindow window(s);
    EXPECT_EQ(window.view()->geometry(), QRect(8, 24, 160, 160));
    // The second pass runs on an unchanged source with the output of the first already in place,
    // and the view has to end up with the same picture.
    for (const char* run : { "fresh", "kept" }) {
        SCOPED_TRACE(run);
        window.convertFile(dir.filePath("g.png"));
        const QImage entry = iconEntry(dir.filePath("tx_g.ico"), 160);
        ASSERT_EQ(entry.size(), QSize(160, 160));
        EXPECT_EQ(window.viewSurface().image().convertToFormat(QImage::Format_ARGB32), entry);
    }
}

} // namespace

namespace {

// Twelve pictures in a fresh folder, and the folder's file names.
QStringList twelvePictures(const QTemporaryDir& dir)
{
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        // Two digits with a leading zero, p00 to p11, so that sorting by name and sorting by
        // number agree.
        paths << dir.filePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QChar(u'0')));
        // EXPECT and not ASSERT, because ASSERT needs a function that returns nothing.
        EXPECT_TRUE(fixtures::writeSolid(paths.back(), 300, 200, qRgb(20 * i, 0, 0), "JPEG"));
    }
    return paths;
}

QStringList filesIn(const QTemporaryDir& dir)
{
    // Hidden and system files are included so that a leftover temporary file shows up in the
    // count.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

TEST(MainWindow, EscStopsADropAndTheReportCountsWhatWasConverted)
{
    QTemporaryDir dir;
    const QStringList paths = twelvePictures(dir);
    Settings s = defaultSettings();
    MainWindow window(s);
    // One worker keeps the number of files finished before the stop small, so the stop is sure to
    // leave something undone.
    window.setJobs(1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QString stripText;
    PaintSpy spy([&] {
        // The empty text doubles as the mark that Esc has not been sent yet. The strip is read
        // right after the key, while the batch is still winding down.
        if (window.batchRunning() && stripText.isEmpty()) {
            QTest::keyClick(&window, Qt::Key_Escape); // at the first result
            stripText = window.progress()->text();
        }
    });
    window.view()->installEventFilter(&spy);
    dropFiles(window, paths);
    window.view()->removeEventFilter(&spy);

    EXPECT_TRUE(stripText.contains("stopping")) << stripText.toStdString();
    const QStringList written = QDir(dir.path()).entryList({ "tx_*" }, QDir::Files);
    // How many files get through depends on timing, so the checks are built on this count. With 3
    // converted, the outputs must be tx_p00 to tx_p02, the folder must hold 12 + 3 files, and the
    // summary must say 3 of 12 converted and 9 not.
    const int converted = int(written.size());
    EXPECT_GE(converted, 1);
    EXPECT_LT(converted, 12);
    // Whole files only: each output is one of the first ones, complete, and nothing else is left.
    EXPECT_EQ(filesIn(dir).size(), 12 + converted);
    for (int i = 0; i < converted; ++i) {
        const QString output = QStringLiteral("tx_p%1.bmp").arg(i, 2, 10, QChar(u'0'));
        EXPECT_TRUE(written.contains(output)) << i;
        EXPECT_EQ(picture::loadPicture(dir.filePath(output), 0).image.size(), QSize(64, 64)) << i;
    }
    // The report can be found as soon as the batch is over, but it may appear on the screen a
    // little later, hence the wait before its width is measured.
    ui::BatchReport* report = failureReport(window);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->summary()->text(),
        QStringLiteral("Converted: %1 of 12 files.\nNot converted because you stopped the conversion: %2.")
            .arg(converted)
            .arg(12 - converted));
    // Each summary line on a line of its own, even with no list below it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return report->isVisible(); }));
    EXPECT_GE(report->summary()->width(),
        report->summary()->fontMetrics().horizontalAdvance(report->summary()->text().split(u'\n').last()));
    EXPECT_EQ(window.windowTitle(), "Thumbrix");
    EXPECT_TRUE(window.isVisible());
}

TEST(MainWindow, AWindowThatFallsBehindHoldsNoMoreResultsThanTheWorkersRunAhead)
{
    QTemporaryDir dir;
    const QStringList paths = twelvePictures(dir);
    Settings s = defaultSettings();
    MainWindow window(s);
    window.setJobs(1); // two results ahead at most
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Both are needed: fellBehind limits the hold-up to one paint, caughtUp tells whether the
    // hand-off really filled up.
    bool fellBehind = false, caughtUp = false;
    PaintSpy spy([&] {
        if (!window.batchRunning() || fellBehind)
            return;
        fellBehind = true;
        // The window takes nothing at its first paint of the batch until the batch waits for it.
        const ui::ResultHandOff* results = window.resultsOnTheirWay();
        // While this loop runs the GUI thread takes no results, so the worker must fill the
        // hand-off and then stand still. The deadline turns a hand-off that doesn't fill into a
        // failed check instead of a hang.
        QDeadlineTimer deadline(30000);
        while (!results->full() && !deadline.hasExpired())
            std::this_thread::yield();
        // Asked again because the loop may also have ended by the deadline.
        caughtUp = results->full();
    });
    window.view()->installEventFilter(&spy);
    dropFiles(window, paths);
    window.view()->removeEventFilter(&spy);

    EXPECT_TRUE(caughtUp);
    // The highest count over the whole batch, so it also proves that the worker did not run past
    // its limit of two while the window was stuck.
    EXPECT_EQ(window.resultsOnTheirWay()->mostWaiting(), 2u);
    EXPECT_EQ(QDir(dir.path()).entryList({ "tx_*" }, QDir::Files).size(), 12);
    EXPECT_EQ(window.viewSurface().image(), picture::loadPicture(dir.filePath("tx_p11.bmp"), 0).image);
    EXPECT_EQ(failureReport(window), nullptr);
}

TEST(MainWindow, TheCloseBoxStopsADropAndClosesTheWindowOnceRunningFilesAreDone)
{
    QTemporaryDir dir;
    const QStringList paths = twelvePictures(dir);
    Settings s = defaultSettings();
    MainWindow window(s);
    window.setJobs(1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int paints = 0;
    bool visibleAfterClose = false;
    PaintSpy spy([&] {
        if (!window.batchRunning())
            return;
        if (++paints == 1) {
            // Sent to the native window's object, not to the widget, so it takes the same route as
            // a real close request. It is refused during the batch: the window remembers the wish
            // and closes once the running file is done.
            QCloseEvent close; // what the close box sends the window
            QApplication::sendEvent(window.windowHandle(), &close);
            EXPECT_FALSE(close.isAccepted());
        } else {
            visibleAfterClose = window.isVisible();
        }
    });
    window.view()->installEventFilter(&spy);
    dropFiles(window, paths);
    window.view()->removeEventFilter(&spy);

    EXPECT_FALSE(window.isVisible());
    // Whether the view paints again after the close request depends on timing, so this is checked
    // when it happened and not demanded.
    if (paints > 1) {
        EXPECT_TRUE(visibleAfterClose); // running files finish with the window still there
    }
    const int converted = int(QDir(dir.path()).entryList({ "tx_*" }, QDir::Files).size());
    EXPECT_GE(converted, 1);
    EXPECT_LT(converted, 12);
    EXPECT_EQ(filesIn(dir).size(), 12 + converted);
    // Unlike Esc, the close box brings up no report about the files left over; a report would keep
    // the window from going away.
    EXPECT_EQ(failureReport(window), nullptr);
}

TEST(MainWindow, AfterTheCloseBoxFailedFilesAreToldBeforeTheWindowCloses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("broken.jpg"), "not a picture"));
    // The broken file comes first, and with one worker its failure is already recorded when the
    // first good picture is painted. The close request therefore meets a batch that has something
    // to tell.
    const QStringList paths = QStringList { dir.filePath("broken.jpg") } + twelvePictures(dir);
    Settings s = defaultSettings();
    MainWindow window(s);
    window.setJobs(1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bool closed = false;
    PaintSpy spy([&] { // at the first picture shown, after the broken file's result
        if (window.batchRunning() && !closed) {
            closed = true;
            QCloseEvent close;
            QApplication::sendEvent(window.windowHandle(), &close);
        }
    });
    window.view()->installEventFilter(&spy);
    dropFiles(window, paths);
    window.view()->removeEventFilter(&spy);

    ASSERT_TRUE(closed);
    ui::BatchReport* report = failureReport(window);
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return report->isVisible(); }));
    // The window outlives the stopped batch as long as the report is open; accepting the report is
    // what lets the delayed close go ahead.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(report->summary()->text().contains("Not converted because you stopped the conversion"));
    EXPECT_TRUE(report->details()->wholeText().startsWith(dir.filePath("broken.jpg") + ": "));
    report->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }));
}

// A list that scrolls is measured with its scroll bar: lines that fit the width it asked for
// do not wrap their last characters onto a line of their own beside it.
TEST(BatchReport, ALongListLeavesRoomForItsScrollBar)
{
    ui::BatchOutcome outcome;
    outcome.accepted = 300;
    for (int i = 0; i < 300; ++i)
        outcome.failures << ui::FileLine { QStringLiteral("/d/broken-%1.jpg").arg(i),
            QStringLiteral("the file ends before the rows of its picture are complete") };
    ui::BatchReport report(outcome, QStringLiteral("Thumbrix"), nullptr);
    report.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
    ui::ReportList* list = report.details();
    // Without a visible scroll bar the count below would prove nothing about the room left for it.
    ASSERT_TRUE(list->verticalScrollBar()->isVisible());
    int wrapped = 0;
    // Each block is one line of the report, the folder or a file; more than one layout line in a
    // block means that it was wrapped.
    for (QTextBlock b = list->document()->begin(); b.isValid(); b = b.next())
        wrapped += b.layout()->lineCount() > 1;
    EXPECT_EQ(wrapped, 0);
}

TEST(MainWindow, TheReportOfManyFailuresFitsOnTheScreenAndCanBeCopied)
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 300; ++i) {
        paths << dir.filePath(QStringLiteral("broken-%1.jpg").arg(i));
        ASSERT_TRUE(fixtures::writeFile(paths.back(), "not a picture"));
    }
    Settings s = defaultSettings();
    MainWindow window(s);
    window.show();
    dropFiles(window, paths);
    ui::BatchReport* report = failureReport(window);
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return report->isVisible(); }));
    EXPECT_EQ(
        report->summary()->text(), "Converted: 0 of 300 files.\nCould not be converted: 300 (listed below).");
    const QRect screen = report->screen()->availableGeometry();
    EXPECT_LE(report->frameGeometry().height(), screen.height());
    EXPECT_LE(report->frameGeometry().width(), screen.width());
    auto* ok = report->findChild<QDialogButtonBox*>();
    ASSERT_NE(ok, nullptr);
    // Checks that the buttons were not pushed out of the bottom of the dialog by the long list.
    EXPECT_TRUE(QRect(QPoint(0, 0), report->size()).contains(ok->geometry()));

    ui::ReportList* list = report->details();
    EXPECT_EQ(list->document()->blockCount(), 301); // the folder once, and each file
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0); // the rest scrolls
    EXPECT_TRUE(list->isReadOnly());
    EXPECT_TRUE(list->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    list->setFocus();
    QTest::keySequence(list, QKeySequence::SelectAll);
    QTest::keySequence(list, QKeySequence::Copy);
    // The list displays bare names under their folder, but the copied text carries the whole path
    // of every file, so it equals wholeText() and not the displayed text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), list->wholeText());
    EXPECT_TRUE(list->wholeText().contains(dir.filePath("broken-299.jpg") + ": "));
    report->accept();
}

// Each folder shows once, each file as its name and its reason, wrapped; the box is as tall as its
// lines. A selection copies the files it touches with their whole paths.
TEST(MainWindow, TheReportShowsFoldersOnceAndWrapsNamesAndReasons)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("a");
    QDir(dir.path()).mkpath("b");
    // One unbroken run of 120 letters offers no place to wrap between words, so the list has to
    // break inside the name to avoid scrolling sideways.
    const QString longName = QString(120, u'l') + QStringLiteral(".jpg");
    // The two files of folder a are dropped with one of b between them. Grouped by folder they
    // make five lines: a/, x.jpg, the long name, b/, y.jpg.
    const QStringList paths { dir.filePath("a/x.jpg"), dir.filePath("b/y.jpg"),
        dir.filePath("a/" + longName) };
    for (const QString& path : paths)
        ASSERT_TRUE(fixtures::writeFile(path, "not a picture"));
    Settings s = defaultSettings();
    MainWindow window(s);
    window.show();
    dropFiles(window, paths);
    ui::BatchReport* report = failureReport(window);
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(report));
    ui::ReportList* list = report->details();
    const QStringList shown = list->toPlainText().split(u'\n');
    ASSERT_EQ(shown.size(), 5) << list->toPlainText().toStdString();
    EXPECT_EQ(shown[0], dir.filePath("a/"));
    EXPECT_TRUE(shown[1].startsWith("x.jpg: "));
    EXPECT_TRUE(shown[2].startsWith(longName + ": "));
    EXPECT_EQ(shown[3], dir.filePath("b/"));
    EXPECT_TRUE(shown[4].startsWith("y.jpg: "));
    // Nothing scrolls sideways: the long line wraps, and every line shows.
    EXPECT_LE(report->frameGeometry().width(), report->screen()->availableGeometry().width());
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    // Five unwrapped lines would take about five line heights; more than 5.5 shows that something
    // did wrap.
    EXPECT_GT(
        list->document()->documentLayout()->documentSize().height(), 5.5 * list->fontMetrics().lineSpacing());
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);

    // The keyboard's selection of the second file's line copies it with its whole path.
    list->setFocus();
    // Ctrl+Home lands on the folder's line, Down moves to x.jpg, and Shift+Right selects a single
    // character. That one character is enough to copy the file's whole entry, path and reason
    // included.
    QTest::keyClick(list, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keySequence(list, QKeySequence::Copy);
    // The first line of wholeText() is already a file, as the folder lines exist in the displayed
    // text alone.
    const QString firstLine = list->wholeText().section(u'\n', 0, 0);
    EXPECT_TRUE(firstLine.startsWith(paths[0] + ": "));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), firstLine);
    report->accept();

    // One failure: a box as tall as its folder and its line, not of twelve lines.
    dropFiles(window, { paths[1] });
    report = failureReport(window);
    ASSERT_NE(report, nullptr);
    list = report->details();
    // The height of the laid-out text plus the frame above and below. The second limit, in line
    // heights, is independent of it and would catch a layout that has itself grown too tall.
    const int needed = int(std::ceil(list->document()->size().height())) + 2 * list->frameWidth();
    EXPECT_LE(list->height(), needed + 4);
    EXPECT_LE(list->height(), 5 * list->fontMetrics().lineSpacing());
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
    report->accept();
}

TEST(MainWindow, TheReportNamesAnOutputThatALaterFileOfTheDropReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("photo.bmp"), 20, 20, qRgb(0, 0, 250), "BMP"));
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("photo.jpg"), 20, 20, qRgb(250, 0, 0), "JPEG"));
    Settings s = defaultSettings();
    MainWindow window(s);
    // Both names lead to tx_photo.bmp. One picture is blue and the other red, so the colour of the
    // output tells which was written last; the threshold of 200 leaves room for JPEG's losses on
    // 250.
    dropFiles(window, { dir.filePath("photo.bmp"), dir.filePath("photo.jpg") });
    // The later one wins, as one by one ...
    EXPECT_GT(qRed(picture::loadPicture(dir.filePath("tx_photo.bmp"), 0).image.pixel(5, 5)), 200);
    // ... and the loss is told.
    ui::BatchReport* report = failureReport(window);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->summary()->text(),
        "Converted: 2 of 2 files.\nOutput files written: 1.\n"
        "Replaced by a later file of the same output name: 1 (listed below).");
    EXPECT_EQ(report->details()->wholeText(),
        dir.filePath("photo.bmp") + ": "
            + ui::BatchReport::replacedReason(dir.filePath("photo.jpg"), dir.filePath("tx_photo.bmp")));
    // The check above builds its expectation with the report's own function, so this one pins the
    // beginning of the wording to a fixed text.
    EXPECT_TRUE(report->details()->wholeText().startsWith(
        dir.filePath("photo.bmp") + ": replaced within the drop by "));
    report->accept();

    // The same file dropped twice writes one output, and replaces nothing of its own.
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("broken.jpg"), "not a picture"));
    // The repeated file counts twice as converted but gives one output, and no line about a
    // replacement may appear. The broken file supplies a failure, so that there is a report to
    // read the counts from.
    dropFiles(window, { dir.filePath("photo.jpg"), dir.filePath("photo.jpg"), dir.filePath("broken.jpg") });
    report = failureReport(window);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->summary()->text(),
        "Converted: 2 of 3 files.\nOutput files written: 1.\nCould not be converted: 1 (listed below).");
}

TEST(MainWindow, AHugeTargetSizeStopsAtTheScreenAndTheFileKeepsItsFullSize)
{
    Settings s = defaultSettings();
    s.width = 99999;
    s.height = 99999;
    MainWindow window(s);
    const QSize room = window.screen()->availableGeometry().size();
    EXPECT_LE(window.width(), room.width());
    EXPECT_LE(window.height(), room.height());
    // The view, its border and its surface fit the window: no memory for what is not shown.
    EXPECT_TRUE(QRect(QPoint(0, 0), window.size()).contains(window.border()));
    EXPECT_EQ(window.viewSurface().image().size(), window.view()->size());
    // The same margins as at ordinary sizes: 8 on either side makes 16, and 24 above with 8 below
    // makes 32.
    EXPECT_EQ(window.view()->size(), window.size() - QSize(16, 32));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The whole frame, its borders too, on the screen.
    const QRect screen = window.screen()->availableGeometry();
    // The size of the frame is known once the window is on the screen, so its position may be
    // corrected after the first exposure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(window.frameGeometry()); }));
    EXPECT_GT(window.frameGeometry().width(), window.width()); // a frame, as the test platform draws

    QTemporaryDir dir;
    QImage halves(40, 10, QImage::Format_RGB32);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 10; ++y)
            halves.setPixel(x, y, x < 20 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    ASSERT_TRUE(halves.save(dir.filePath("h.bmp"), "BMP"));
    // The window is built on this very object, and applyTargetSize() makes it take up values
    // changed after construction. The settings must therefore live as long as the window.
    s.width = 3000;
    s.height = 20;
    window.applyTargetSize();
    const QSize shown = window.view()->size();
    // Needs a screen too narrow for 3000 pixels; on a wider one nothing would be cut off and the
    // next checks would lose their point.
    ASSERT_LT(shown.width(), 3000);
    window.convertFile(dir.filePath("h.bmp"));
    const QImage output = picture::loadPicture(dir.filePath("tx_h.bmp"), 0).image;
    EXPECT_EQ(output.size(), QSize(3000, 20));
    // Cut off, not scaled down: the output turns from red to blue at column 1500, so a view
    // narrower than that is red throughout, whereas a shrunken picture would show both colours.
    EXPECT_EQ(window.viewSurface().image(), output.copy(0, 0, shown.width(), 20)); // the top-left part
    EXPECT_EQ(window.view()->size(), QSize(shown.width(), 20));
    EXPECT_EQ(failureReport(window), nullptr);
}

} // namespace
