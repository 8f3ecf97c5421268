/*
 * Checks the picture chooser from its filter string to the finished conversion, together with the
 * main window's file and options buttons. A picker is set up through its fields and then either
 * makes a dialog that the test shows and reads, or blocks in pickFile() or pickFiles() while a
 * timer queued beforehand drives the modal dialog. The window tests put a lambda in place of the
 * chooser, then look at the output files, the view and the failure report. The default locale
 * belongs to the whole process, so tests that change it set it back at the end.
 */
#include "ui/BatchReport.h"
#include "ui/FilePicker.h"
#include "ui/MainWindow.h"
#include "ui/OptionsDialog.h"
#include "ui/PictureView.h"

#include "Fixtures.h"
#include "QtPrinters.h"
#include "host/FileName.h"
#include "host/Translations.h"
#include "picture/PictureDecoder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace thumbrix;

namespace {

// Labels and pattern lists alternate, with a NUL character between them; inside a list the
// patterns are parted by semicolons. The first list ends in a semicolon, which must not turn into
// an empty pattern.
const QString kPictureFilter = QStringLiteral("画像") + QChar(u'\0')
    + QStringLiteral("*.bmp;*.jpg;*.jpeg;*.ico;*.png;*.gif;*.webp;*.tif;*.tiff;*.heic;*.heif;*.avif;*.jxl;*.svg;"
                     "*.dng;*.cr2;*.cr3;*.nef;*.nrw;*.arw;*.raf;*.orf;*.rw2;*.pef;*.srw;")
    + QChar(u'\0') + QStringLiteral("全て") + QChar(u'\0') + QStringLiteral("*.*");

TEST(FilePicker, FilterListInQtsForm)
{
    // "*.*" has to become "*", because as a Qt wildcard it would demand a dot and hide a file such
    // as README.
    EXPECT_EQ(ui::qtNameFilters(kPictureFilter),
        (QStringList { "画像 (*.bmp *.jpg *.jpeg *.ico *.png *.gif *.webp *.tif *.tiff *.heic *.heif *.avif *.jxl *.svg "
                       "*.dng *.cr2 *.cr3 *.nef *.nrw *.arw *.raf *.orf *.rw2 *.pef *.srw)",
            "全て (*)" }));
    EXPECT_EQ(ui::qtNameFilters(""), QStringList {});
    // A single label with its pattern, and no NUL at the end, is a complete list too.
    EXPECT_EQ(ui::qtNameFilters(QStringLiteral("Text") + QChar(u'\0') + QStringLiteral("*.txt")),
        QStringList { "Text (*.txt)" });
}

// Reads the names the dialog currently lists, or an empty list if there is no such view, so that
// callers can poll it while the folder loads.
QStringList shownFiles(QFileDialog& dialog)
{
    QStringList names;
    // Qt's own dialog gives its list this object name, and the lookup depends on it.
    auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!view)
        return names;
    // The model holds more than the open folder, so rows are counted below the view's root.
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < view->model()->rowCount(root); ++r)
        names << view->model()->index(r, 0, root).data().toString();
    // This sort goes by character code, capitals before small letters, which is why the expected
    // lists have README ahead of notes.txt.
    names.sort();
    return names;
}

TEST(FilePicker, PictureFilterIgnoresLetterCaseAndAllShowsEveryFile)
{
    QTemporaryDir dir;
    // Three picture names with capitals in their extensions, one other extension and one name
    // without a dot.
    for (const char* name : { "BEACH.JPG", "pic.Jpeg", "scan.TIF", "notes.txt", "README" })
        ASSERT_TRUE(fixtures::writeFile(dir.filePath(name), "x"));
    ui::FilePicker picker;
    picker.title = QStringLiteral("画像ファイルを選択");
    picker.filterPattern = kPictureFilter;
    picker.initialFolder = dir.path();
    std::unique_ptr<QFileDialog> dialog(picker.makeDialog(nullptr));
    EXPECT_EQ(dialog->windowTitle(), "画像ファイルを選択");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    dialog->show();
    const QStringList pictures { "BEACH.JPG", "pic.Jpeg", "scan.TIF" };
    (void)QTest::qWaitFor([&] { return shownFiles(*dialog) == pictures; });
    // Repeats the condition of the wait, so that a timeout prints both lists instead of a bare
    // false.
    ASSERT_EQ(shownFiles(*dialog), pictures);
    dialog->selectNameFilter(QStringLiteral("全て (*)"));
    const QStringList all { "BEACH.JPG", "README", "notes.txt", "pic.Jpeg", "scan.TIF" };
    (void)QTest::qWaitFor([&] { return shownFiles(*dialog) == all; });
    ASSERT_EQ(shownFiles(*dialog), all);

    // Queued first because pickFile() blocks; the timer fires inside its event loop and closes the
    // dialog.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(picker.pickFile(nullptr), ""); // cancelled
}

// No ini file exists in a new folder, so these are the defaults. With them the output goes beside
// the source under the prefix "tx_", which is where the tests below look for it.
Settings defaultsIn(const QTemporaryDir& dir)
{
    Settings s;
    loadSettingsFrom(s, dir.filePath("Thumbrix.ini"), dir.path());
    return s;
}

// Runs through a cancel, a file that is no picture by its name, a good picture and a broken one,
// all on the same window.
TEST(MainWindowButtons, FileButtonConvertsThePickedFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("a.bmp"), 30, 30, qRgb(0, 0, 200), "BMP"));
    // The content looks like an SVG while the extension is not in the picture filter; picking it
    // must produce no output.
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("clip.txt"), "<svg/>"));
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("bad.jpg"), "no"));
    Settings s = defaultsIn(dir);
    ui::MainWindow window(s);
    QStringList answer;
    // Keeps a copy of the picker the window hands over, so its fields can be checked after the
    // call.
    ui::FilePicker seen;
    window.setFileChooser([&](QWidget*, const ui::FilePicker& d) {
        seen = d;
        // Checked inside the chooser, since that is the moment when the user would see the
        // pointer.
        EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor); // no busy pointer for a pick
        return answer;
    });

    const QImage blank = window.viewSurface().image();
    window.onBrowseClicked(); // cancelled
    EXPECT_EQ(seen.title, "画像ファイルを選択");
    EXPECT_EQ(seen.filterPattern, kPictureFilter);
    EXPECT_EQ(seen.initialFolder, "");
    EXPECT_EQ(window.viewSurface().image(), blank);

    answer = { dir.filePath("clip.txt") };
    window.onBrowseClicked();
    // Still the three files written above, so neither an output nor an ini file has been added.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);

    answer = { dir.filePath("a.bmp") };
    window.onBrowseClicked();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("tx_a.bmp")));
    // A solid colour keeps its exact value through scaling and BMP, so the pixel can be compared
    // without tolerance.
    EXPECT_EQ(window.viewSurface().image().pixel(3, 3), qRgb(0, 0, 200));
    EXPECT_EQ(window.findChild<ui::BatchReport*>(), nullptr);

    answer = { dir.filePath("bad.jpg") };
    window.onBrowseClicked();
    auto* report = window.findChild<ui::BatchReport*>(QStringLiteral("failureReport"));
    // The report is still open after onBrowseClicked() has returned, so it can be found as a child
    // of the window and closed by hand.
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->details()->wholeText().startsWith(dir.filePath("bad.jpg") + ": "));
    report->accept();
}

// The files a.bmp and a.jpg both turn into tx_a.bmp. Running the pair in both orders shows that
// the order of picking decides, not the name or the type.
TEST(MainWindowButtons, SeveralPickedFilesConvertAsOneDropInThePickersOrder)
{
    QTemporaryDir dir;
    // Blue for a.bmp and red for a.jpg, so one pixel of the shared output tells which of them was
    // written last.
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("a.bmp"), 30, 30, qRgb(0, 0, 200), "BMP"));
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("a.jpg"), 30, 30, qRgb(200, 0, 0), "JPEG"));
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("b.bmp"), 30, 30, qRgb(0, 200, 0), "BMP"));
    Settings s = defaultsIn(dir);
    ui::MainWindow window(s);
    for (const bool jpegLast : { true, false }) {
        SCOPED_TRACE(jpegLast ? "a.jpg last" : "a.bmp last");
        const QStringList picked = jpegLast
            ? QStringList { dir.filePath("a.bmp"), dir.filePath("b.bmp"), dir.filePath("a.jpg") }
            : QStringList { dir.filePath("a.jpg"), dir.filePath("b.bmp"), dir.filePath("a.bmp") };
        window.setFileChooser([&](QWidget*, const ui::FilePicker&) {
            EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
            return picked;
        });
        window.onBrowseClicked();
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("tx_b.bmp")));
        // Of the two with one output, the later in the picker's order wins, and the view shows the last.
        const QImage a = picture::loadPicture(dir.filePath("tx_a.bmp"), 0).image;
        // JPEG may shift the red of 200 a little, hence a threshold; the blue picture has a red
        // part of 0.
        EXPECT_EQ(qRed(a.pixel(3, 3)) > 150, jpegLast);
        EXPECT_EQ(window.viewSurface().image(), a);
        auto* report = window.findChild<ui::BatchReport*>(QStringLiteral("failureReport"));
        ASSERT_NE(report, nullptr); // the replaced one is named
        // In both orders the first file picked is the one whose output gets replaced.
        EXPECT_TRUE(report->details()->wholeText().startsWith(picked.front() + ": "));
        report->accept();
        // The report goes away a little after accept(). Without the wait, the next pass could find
        // the old one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<ui::BatchReport*>() == nullptr; }));
    }
}

// The picture picker shown on `folder`, once its list holds the folder's `entries`.
void showPicker(const QString& folder, int entries, std::unique_ptr<QFileDialog>& dialog, QTreeView*& view)
{
    // The assertions here need a function that returns void, which is why the dialog and its view
    // go out through references.
    ui::FilePicker picker;
    picker.filterPattern = kPictureFilter;
    picker.initialFolder = folder;
    dialog = picker.makeDialog(nullptr);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    // The listing fills in after the dialog is shown. The count includes subfolders as well as the
    // files that pass the filter.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == entries; }));
}

// The dialog opens wide enough for its columns at the font in use, in English and in Japanese:
// no "25…iB", "JP…像" or "2026/1… 12:43".
TEST(FilePicker, OpensWithItsColumnsWholeInEveryLanguage)
{
    QTemporaryDir dir;
    // Sizes chosen for their width as text: 25 * 1024 + 300 = 25900 bytes is a little over 25 KiB,
    // and the next file is exactly 1000 KiB.
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("a.jpg"), QByteArray(25 * 1024 + 300, 'x')));
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("b.bmp"), QByteArray(1000 * 1024, 'x')));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    for (const QLocale& locale :
        { QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Japanese, QLocale::Japan) }) {
        SCOPED_TRACE(locale.name().toStdString());
        // Set before the dialog is made, since sizes and dates are written out in the default
        // locale.
        QLocale::setDefault(locale);
        // Declared before the dialog, so that the translations outlive it in each pass.
        const host::Translations translations(locale);
        std::unique_ptr<QFileDialog> dialog;
        QTreeView* view = nullptr;
        // A failed assertion in the helper returns from the helper alone; this macro stops the
        // test too, before the view is used.
        ASSERT_NO_FATAL_FAILURE(showPicker(dir.path(), 3, dialog, view));
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < 3; ++row) {
            // Column 0, the file name, is left out; size, type and date are the ones that must be
            // whole.
            for (int column = 1; column < 4; ++column) {
                const QModelIndex index = model->index(row, column, view->rootIndex());
                const QString text = index.data().toString();
                SCOPED_TRACE(text.toStdString());
                // Column 1 may be empty because a folder has no size to show.
                EXPECT_FALSE(text.isEmpty() && column != 1);
                // The 8 pixels allow for the margins a cell keeps around its text.
                EXPECT_LE(
                    view->fontMetrics().horizontalAdvance(text) + 8, view->header()->sectionSize(column));
            }
        }
        // And the places on the left show their whole names ("コンピ…" otherwise).
        auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
        ASSERT_NE(sidebar, nullptr);
        for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
            const QString place = sidebar->model()->index(row, 0).data().toString();
            // Each place is drawn with an icon before its name, so both have to fit the width
            // together.
            EXPECT_LE(sidebar->fontMetrics().horizontalAdvance(place) + sidebar->iconSize().width(),
                sidebar->viewport()->width())
                << place.toStdString();
        }
        // The columns are all in view, unless the screen is too narrow for them.
        if (dialog->width() < dialog->screen()->availableGeometry().width() * 9 / 10) {
            EXPECT_LE(view->header()->length(), view->viewport()->width());
        }
        dialog->close();
    }
    QLocale::setDefault(QLocale::system());
}

bool hasJapanese(const QString& text)
{
    // Kana and kanji have codes above U+3000. One such character is enough, so a mixed text counts
    // as Japanese while "Open" or an empty string does not.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000; });
}

// Under a Japanese locale every word the file-open dialog shows is Japanese: its labels, buttons,
// column titles, places and the type of each entry, folders included. File names and patterns
// are no words.
TEST(FilePicker, EveryWordIsJapaneseUnderAJapaneseLocale)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("a.jpg"), "x"));
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("b.bmp"), "x"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    {
        // The block around this ends the translations before the default locale is set back.
        const host::Translations translations(japanese);
        std::unique_ptr<QFileDialog> dialog;
        QTreeView* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(showPicker(dir.path(), 3, dialog, view));
        const QAbstractItemModel* model = view->model();
        QStringList words;
        // Hidden or empty widgets are skipped, as the user does not read them.
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty())
                words << l->text();
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->text().isEmpty())
                words << b->text();
        for (int column = 0; column < view->header()->count(); ++column)
            words << model->headerData(column, Qt::Horizontal).toString();
        // Column 2 holds the type of each entry. The other columns contain names, sizes and dates,
        // which are no words.
        for (int row = 0; row < 3; ++row)
            words << model->index(row, 2, view->rootIndex()).data().toString();
        auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
        ASSERT_NE(sidebar, nullptr);
        for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
            const QString place = sidebar->model()->index(row, 0).data().toString();
            if (place != QDir::home().dirName()) // the user's own folder, by its name
                words << place;
        }
        // Collects all the words without Japanese first, so that one failure names every one of
        // them.
        QStringList english;
        for (const QString& word : words)
            if (!hasJapanese(word))
                english << word;
        EXPECT_EQ(english, QStringList {}) << words.join(" | ").toStdString();
        dialog->close();
    }
    QLocale::setDefault(QLocale::system());
}

// Types two names in reverse alphabetical order and expects them back in that order, so any
// sorting on the way would show.
TEST(FilePicker, SeveralFilesComeInTheDialogsOrder)
{
    QTemporaryDir dir;
    for (const char* name : { "a.bmp", "b.bmp", "c.bmp" })
        ASSERT_TRUE(fixtures::writeFile(dir.filePath(name), "x"));
    ui::FilePicker picker;
    picker.filterPattern = kPictureFilter;
    picker.initialFolder = dir.path();
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // Qt's dialog reads several files from this box as names in double quotes.
        name->setText(QStringLiteral("\"c.bmp\" \"a.bmp\""));
        // Called by name because accept() is protected in QFileDialog.
        QMetaObject::invokeMethod(dialog, "accept"); // what the Open button does
    });
    EXPECT_EQ(picker.pickFiles(nullptr),
        (QStringList { QDir::toNativeSeparators(dir.filePath("c.bmp")),
            QDir::toNativeSeparators(dir.filePath("a.bmp")) }));
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(picker.pickFiles(nullptr), QStringList {}); // cancelled
}

#ifndef Q_OS_WIN

// Files named by bytes that are not UTF-8, which QTemporaryDir cannot remove by itself.
class RawNamedFiles {
public:
    // Creates each file as "plain" through Qt and then renames it with a system call that takes
    // raw bytes. The rename frees "plain" for the next name.
    RawNamedFiles(const QString& folder, std::initializer_list<QByteArray> names)
        : folder_(QFile::encodeName(folder))
        , names_(names)
    {
        for (const QByteArray& name : names_)
            EXPECT_TRUE(fixtures::writeFile(QFile::decodeName(folder_ + "/plain"), "x")
                && ::rename((folder_ + "/plain").constData(), (folder_ + '/' + name).constData()) == 0);
    }
    // Must run while the folder still exists, so an object of this class has to be declared after
    // its QTemporaryDir.
    ~RawNamedFiles()
    {
        for (const QByteArray& name : names_)
            ::unlink((folder_ + '/' + name).constData());
    }
    // A copy would remove the same files a second time, so copying is ruled out.
    RawNamedFiles(const RawNamedFiles&) = delete;
    RawNamedFiles& operator=(const RawNamedFiles&) = delete;

private:
    // Held as encoded bytes, so that raw names can be added without passing through a QString.
    QByteArray folder_;
    std::vector<QByteArray> names_;
};

TEST(FilePicker, AFileWhoseNameIsNotUtf8IsChosenByItsOwnBytes)
{
    QTemporaryDir dir;
    // Qt lists each of these as "…\uFFFD.jpg"; two of them read the same.
    const RawNamedFiles files(dir.path(), { "caf\xe9.jpg", "x\xe8.jpg", "x\xe9.jpg" });
    ui::FilePicker picker;
    picker.filterPattern = kPictureFilter;
    picker.initialFolder = dir.path();
    QString notFound;
    // Prepares one run of pickFiles(): types a name as the dialog would list it, accepts, and
    // cancels if the dialog stays open. The name is captured by copy because this helper returns
    // before the timer fires.
    const auto chooseOrCancel = [&](const QByteArray& shownName) {
        QTimer::singleShot(0, [&, shownName] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QFile::decodeName(shownName));
            // Queued before accept(), which may open a message box and block in it; this timer
            // then fires inside the box's loop. With no box open it does nothing.
            QTimer::singleShot(0, [&] { // Qt's message, if the dialog cannot tell the file
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    notFound = box->text();
                    box->accept();
                }
            });
            QMetaObject::invokeMethod(dialog, "accept");
            // A name the dialog cannot resolve leaves it open, and pickFiles() would wait forever
            // without this.
            if (dialog->isVisible())
                dialog->reject();
        });
    };

    chooseOrCancel("caf\xe9.jpg");
    const QStringList chosen = picker.pickFiles(nullptr);
    ASSERT_EQ(chosen.size(), 1);
    // Just one file reads as "caf" plus the replacement character, so the typed text leads back to
    // the real bytes.
    EXPECT_EQ(host::fileNameToBytes(chosen[0]),
        QFile::encodeName(QDir::toNativeSeparators(dir.path())) + "/caf\xe9.jpg");
    EXPECT_EQ(notFound, "");

    // Both x files read the same once decoded, so the picker must return nothing rather than
    // guess.
    chooseOrCancel("x\xe9.jpg");
    EXPECT_EQ(picker.pickFiles(nullptr), QStringList {}); // which one was meant cannot be told
    EXPECT_TRUE(notFound.contains("not found")) << notFound.toStdString();
}

#endif

// Follows a change made in the options dialog through to the struct, the ini file, the window's
// size and the view.
TEST(MainWindowButtons, OptionsThenTheWindowIsSizedAndTheViewBlanked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeSolid(dir.filePath("a.bmp"), 30, 30, qRgb(0, 0, 200), "BMP"));
    Settings s = defaultsIn(dir);
    ui::MainWindow window(s);
    // Puts a blue picture in the view first, so that the white pixel checked later shows it has
    // been cleared.
    window.convertFile(dir.filePath("a.bmp"));
    ASSERT_EQ(window.viewSurface().image().pixel(3, 3), qRgb(0, 0, 200));

    QTimer::singleShot(0, [] {
        auto* options = qobject_cast<ui::OptionsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(options, nullptr);
        // A value set in code passes through the same bar as a user's drag; 100 lies within its
        // range of 16 to 640.
        options->widthBar()->setValue(100);
        options->onCloseClicked();
    });
    window.onOptionsClicked();
    EXPECT_EQ(s.width, 100);
    // The view takes the new width of 100 and the default height of 64; the window adds 16 and 32
    // around it, giving 116 by 96.
    EXPECT_EQ(window.size(), QSize(116, 96));
    EXPECT_EQ(window.viewSurface().image().size(), QSize(100, 64));
    EXPECT_EQ(window.viewSurface().image().pixel(3, 3), qRgb(255, 255, 255));
    EXPECT_TRUE(fixtures::readFile(s.iniPath).contains("Width=100"));
}

} // namespace
