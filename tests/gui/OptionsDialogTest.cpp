/*
 * Drives an options dialog and a modal folder chooser through real Qt widgets. A typical test
 * loads defaults for a fresh temporary folder, builds the dialog on that settings struct, works
 * its widgets, closes it, then compares the struct with what the ini file reads back. The dialog
 * is expected to leave the struct alone until it closes, so stored values are checked after the
 * close. The chooser blocks inside getFolder(), so its tests queue a zero-delay timer first; the
 * timer's lambda runs in the modal loop, inspects the chooser and ends it.
 */
#include "ui/OptionsDialog.h"
#include "ui/FolderLabel.h"
#include "ui/FolderPicker.h"

#include "Fixtures.h"
#include "QtPrinters.h"
#include "TextFits.h"
#include "host/FileName.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace thumbrix;
using thumbrix::ui::OptionsDialog;

namespace {

// In a new folder the ini file does not exist yet, so the load yields the defaults, and the struct
// keeps the path as iniPath for a later save. After a dialog has saved there, the same call reads
// the saved file instead.
Settings defaultsIn(const QTemporaryDir& dir)
{
    Settings s;
    loadSettingsFrom(s, dir.filePath("Thumbrix.ini"), dir.path());
    return s;
}

// The dialog on the defaults of a fresh folder, shown and exposed.
class OptionsDialogShown : public testing::Test {
protected:
    // Focus, grabbed pixels and mouse positions need a window that is really on screen. A fatal
    // failure here makes gtest skip the test body.
    void SetUp() override
    {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    // The order of these three members matters. The settings are loaded from the folder and the
    // dialog is built on the settings; destruction runs backwards, so the dialog goes first and
    // the folder last.
    QTemporaryDir dir;
    Settings s = defaultsIn(dir);
    OptionsDialog dialog { s };
};

// Each row changes the defaults, states what the dialog must show on opening, and then what must
// be stored after an untouched close. Opening and closing alone therefore turns an odd stored
// value into a regular one.
TEST(OptionsDialog, LoadAndCloseMapping)
{
    const struct {
        const char* name;
        // Plain function pointers suffice because the lambdas in the table capture nothing.
        void (*adjust)(Settings&);
        // One flag covers a pair of radio buttons: the loop expects the partner to hold the
        // opposite state.
        bool averaging, intoFolder, keepAspect;
        const char *rate, *width, *height;
        void (*check)(const Settings&);
    } cases[] = {
        { "defaults", [](Settings&) {}, false, false, false, "40", "64", "64",
            [](const Settings& s) {
                EXPECT_EQ(s.commit, 0);
                EXPECT_EQ(s.rate, 40);
            } },
        { "Commit -1 selects 補間 and stores 1", [](Settings& s) { s.commit = -1; }, true, false, false, "40",
            "64", "64", [](const Settings& s) { EXPECT_EQ(s.commit, 1); } },
        { "SameFolder 2 stores 0", [](Settings& s) { s.sameFolder = 2; }, false, false, false, "40", "64",
            "64", [](const Settings& s) { EXPECT_EQ(s.sameFolder, 0); } },
        { "SameFolder 1 selects the folder", [](Settings& s) { s.sameFolder = 1; }, false, true, false, "40",
            "64", "64", [](const Settings& s) { EXPECT_EQ(s.sameFolder, 1); } },
        { "Stretch 2 stores 0", [](Settings& s) { s.stretch = 2; }, false, false, false, "40", "64", "64",
            [](const Settings& s) { EXPECT_EQ(s.stretch, 0); } },
        { "Stretch 1 ticks", [](Settings& s) { s.stretch = 1; }, false, false, true, "40", "64", "64",
            [](const Settings& s) { EXPECT_EQ(s.stretch, 1); } },
        { "small values shown",
            [](Settings& s) {
                // Values already inside the ranges, 1 to 100 for the rate and 16 to 640 for the
                // sizes, come through unchanged; 16 is itself the lower bound.
                s.rate = 2;
                s.width = 16;
                s.height = 16;
            },
            false, false, false, "2", "16", "16",
            [](const Settings& s) {
                EXPECT_EQ(s.rate, 2);
                EXPECT_EQ(s.width, 16);
            } },
        { "values outside the ranges are limited",
            [](Settings& s) {
                // Rate 0 rises to 1, width 5 rises to 16 and height 70000 falls to 640. The
                // limited numbers are stored as well as shown, so the out-of-range ones do not
                // survive a close.
                s.rate = 0;
                s.width = 5;
                s.height = 70000;
            },
            false, false, false, "1", "16", "640",
            [](const Settings& s) {
                EXPECT_EQ(s.rate, 1);
                EXPECT_EQ(s.width, 16);
                EXPECT_EQ(s.height, 640);
            } },
        { "above the ranges",
            [](Settings& s) {
                // Here the rate passes its upper end, 500 becoming 100, and a negative width ends
                // at the lower bound of 16.
                s.rate = 500;
                s.width = -3;
                s.height = 1000;
            },
            false, false, false, "100", "16", "640",
            [](const Settings& s) {
                EXPECT_EQ(s.rate, 100);
                EXPECT_EQ(s.height, 640);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for every row, so that no row loads the ini file saved by the one
        // before.
        QTemporaryDir dir;
        Settings s = defaultsIn(dir);
        // The change has to come before the dialog is built, because the checks right after
        // construction expect the widgets to show it already.
        c.adjust(s);
        OptionsDialog dialog(s);
        EXPECT_EQ(dialog.averagingRadio()->isChecked(), c.averaging);
        EXPECT_EQ(dialog.plainRadio()->isChecked(), !c.averaging);
        EXPECT_EQ(dialog.otherFolderRadio()->isChecked(), c.intoFolder);
        EXPECT_EQ(dialog.sameFolderRadio()->isChecked(), !c.intoFolder);
        EXPECT_EQ(dialog.keepAspectCheck()->isChecked(), c.keepAspect);
        EXPECT_EQ(dialog.rateValue()->text(), c.rate);
        EXPECT_EQ(dialog.widthValue()->text(), c.width);
        EXPECT_EQ(dialog.heightValue()->text(), c.height);
        EXPECT_EQ(dialog.folderLabel()->text(), s.folderName);
        // Without this the check for a hidden dialog would hold before the click and prove
        // nothing.
        dialog.show();
        QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        c.check(s);
        // Comparing the whole struct with a fresh load covers every setting its equality looks at,
        // not just the one this row changed.
        Settings saved;
        loadSettingsFrom(saved, s.iniPath, dir.path());
        EXPECT_EQ(saved, s);
    }
}

// The format list and the quality bar beside the method: the quality only where the format has
// one; a format left alone keeps its spelling, and a file never told of a format stays without it.
TEST(OptionsDialog, FormatAndQuality)
{
    // Rows keep what is shown apart from what is stored. With "gif" the list falls back to BMP,
    // yet "gif" is stored because nobody chose a row; choosing row 4 over "jpg" stores "ico".
    const struct {
        const char* name;
        const char* format;
        int quality;
        int choose; // the list's row to choose, or -1
        const char* shown;
        // Whether the quality bar is enabled. A disabled bar keeps its number all the same: the
        // icon row still stores 40.
        bool qualityApplies;
        const char* storedFormat;
        int storedQuality;
    } cases[] = {
        { "the default", "bmp", 90, -1, "BMP", false, "bmp", 90 },
        { "a word in capitals", "PNG", 90, -1, "PNG", false, "PNG", 90 },
        { "an unknown word shows BMP and stays", "gif", 90, -1, "BMP", false, "gif", 90 },
        { "jpeg with its quality", "jpeg", 75, -1, "JPEG", true, "jpeg", 75 },
        { "a quality out of range is limited", "webp", 500, -1, "WebP", true, "webp", 100 },
        { "WebP chosen", "bmp", 90, 3, "WebP", true, "webp", 90 },
        { "the icon chosen", "jpg", 40, 4, "アイコン", false, "ico", 40 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Settings s = defaultsIn(dir);
        s.format = c.format;
        s.quality = c.quality;
        OptionsDialog dialog(s);
        // The guard matters, since setCurrentIndex(-1) would clear the combo box's selection
        // instead of leaving the format alone.
        if (c.choose >= 0)
            dialog.formatBox()->setCurrentIndex(c.choose);
        EXPECT_EQ(dialog.formatBox()->currentText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(dialog.qualityBar()->isEnabled(), c.qualityApplies);
        // The label is expected to show the limited number from the start: 500 reads "100" before
        // anything is saved.
        EXPECT_EQ(dialog.qualityValue()->text(), QString::number(std::clamp(c.quality, 1, 100)));
        dialog.show();
        QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
        EXPECT_EQ(s.format, c.storedFormat);
        EXPECT_EQ(s.quality, c.storedQuality);
        Settings saved;
        loadSettingsFrom(saved, s.iniPath, dir.path());
        EXPECT_EQ(saved, s);
    }

    // A second part on untouched defaults: first the placing of the format widgets, then what an
    // untouched close leaves in the file.
    QTemporaryDir dir;
    Settings s = defaultsIn(dir);
    OptionsDialog dialog(s);
    EXPECT_EQ(dialog.formatHeading()->text(), "保存形式");
    // The same navy that LayoutTextsAndFocus expects of the method heading.
    EXPECT_EQ(dialog.formatHeading()->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    // Brings a widget's rectangle into the dialog's coordinates, so that widgets with different
    // parents can be compared.
    const auto at = [&](QWidget* w) { return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()); };
    // Clear of the method's options and of the rate's row below.
    EXPECT_GE(at(dialog.formatBox()).left(), at(dialog.averagingRadio()).right());
    // QRect's bottom() is the last row inside the rectangle, so two rows that touch without
    // overlapping still pass this strict comparison.
    EXPECT_LT(at(dialog.qualityBar()).bottom(), at(dialog.rateBar()).top());
    EXPECT_LE(at(dialog.qualityBar()).right(), dialog.width());
    dialog.close();
    // The raw bytes are searched because a reload could not tell a missing key from one that holds
    // the default value.
    EXPECT_FALSE(fixtures::readFile(s.iniPath).contains("Format"));
    EXPECT_FALSE(fixtures::readFile(s.iniPath).contains("Quality"));
}

// Takes the other way out of the dialog, a plain close() without a click on the button, and
// expects the same save.
TEST(OptionsDialog, ClosingByTheCloseBoxSavesLike閉じる)
{
    QTemporaryDir dir;
    Settings s = defaultsIn(dir);
    OptionsDialog dialog(s);
    dialog.show();
    dialog.prefixEdit()->clear();
    // The spaces at both ends are deliberate: trimming in the dialog, the writer or the loader
    // would make one of the comparisons below fail.
    dialog.suffixEdit()->setText(QStringLiteral(" 縮小 "));
    dialog.averagingRadio()->setChecked(true);
    dialog.close(); // what the title bar's close box does
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(s.prefix, "");
    EXPECT_EQ(s.suffix, " 縮小 ");
    EXPECT_EQ(s.commit, 1);
    // An emptied prefix must be written as a key with no value, since without the key a reload
    // could bring the default prefix back. The line break in front ties the match to a whole key
    // name, and the one behind shows that the value is empty.
    EXPECT_TRUE(fixtures::readFile(s.iniPath).contains("\nPrefix=\n"));
    Settings saved;
    loadSettingsFrom(saved, s.iniPath, dir.path());
    EXPECT_EQ(saved, s);
}

// A stray Enter or Escape must neither close the dialog nor save anything; QDialog by itself
// rejects on Escape and presses a default button on Enter.
TEST(OptionsDialog, EnterAndEscapeDoNothing)
{
    QTemporaryDir dir;
    Settings s = defaultsIn(dir);
    const Settings before = s;
    OptionsDialog dialog(s);
    dialog.show();
    // Leaves an unsaved change pending, so that a save caused by one of the keys would show up as
    // a difference from the copy.
    dialog.averagingRadio()->setChecked(true);
    for (const Qt::Key key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter }) {
        QTest::keyClick(&dialog, key);
        // The key is also sent to a text box, since there the box sees it first and the dialog may
        // get it only afterwards.
        QTest::keyClick(dialog.prefixEdit(), key);
        EXPECT_TRUE(dialog.isVisible());
    }
    EXPECT_EQ(s, before);
    // The file did not exist at the start, so its absence shows that nothing was written at all.
    EXPECT_FALSE(QFileInfo::exists(s.iniPath));
    // Both flags must be off. A push button inside a QDialog is auto-default unless told
    // otherwise, and Enter would then click it.
    EXPECT_FALSE(dialog.browseButton()->isDefault() || dialog.browseButton()->autoDefault());
    EXPECT_FALSE(dialog.closeButton()->isDefault() || dialog.closeButton()->autoDefault());
}

// Starts from the default size of 64 and follows it through the steps: width 64, 65, 66 and then
// 640, height 64 to 63. The labels must change at once, while the struct is checked after the
// close.
TEST(OptionsDialog, ScrollBarsMoveByOneAndTheirLabelsFollow)
{
    QTemporaryDir dir;
    Settings s = defaultsIn(dir);
    OptionsDialog dialog(s);
    QScrollBar* width = dialog.widthBar();
    EXPECT_EQ(width->minimum(), 16);
    EXPECT_EQ(width->maximum(), 640);
    EXPECT_EQ(dialog.rateBar()->minimum(), 1);
    EXPECT_EQ(dialog.rateBar()->maximum(), 100);
    width->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dialog.widthValue()->text(), "65");
    // A page step also counts one, so a click in the trough beside the thumb moves no further than
    // an arrow button.
    width->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(dialog.widthValue()->text(), "66");
    dialog.heightBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(dialog.heightValue()->text(), "63");
    width->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(dialog.widthValue()->text(), "640");
    dialog.show();
    dialog.close();
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 63);
}

// Replaces the modal folder picker with a lambda, so that the title, starting folder and caption
// handed to it can be checked without opening a window.
TEST(OptionsDialog, FolderChoiceSetsTheTextAsGivenAndCancelKeepsIt)
{
    QTemporaryDir dir;
    Settings s = defaultsIn(dir);
    OptionsDialog dialog(s);
    // The lambda captures this by reference, so changing it later changes what the next browse
    // returns.
    QString answer = QStringLiteral("D:\\Out");
    QString askedTitle, askedInitial, askedCaption;
    dialog.setFolderChooser(
        [&](QWidget*, const QString& title, const QString& initial, const QString& caption) {
            askedTitle = title;
            askedInitial = initial;
            askedCaption = caption;
            return answer;
        });
    dialog.onBrowseClicked();
    EXPECT_EQ(askedTitle, "画像変換先フォルダ");
    EXPECT_EQ(askedCaption, "フォルダの選択");
    // Browsing starts from the folder the dialog shows. On the second call that is the new choice,
    // although nothing has been saved to the struct yet.
    EXPECT_EQ(askedInitial, s.folderName);
    EXPECT_EQ(dialog.folderLabel()->text(), "D:\\Out");
    // An empty answer is how a chooser reports a cancel; the label must then keep the folder
    // chosen before.
    answer.clear();
    dialog.onBrowseClicked();
    EXPECT_EQ(askedInitial, "D:\\Out");
    EXPECT_EQ(dialog.folderLabel()->text(), "D:\\Out");
    dialog.show();
    dialog.close();
    EXPECT_EQ(s.folderName, "D:\\Out");
}

// Pins the fixed layout, the wording, the independence of the two radio pairs and the Tab order. A
// widget moved on purpose needs its numbers changed here too.
TEST(OptionsDialog, LayoutTextsAndFocus)
{
    QTemporaryDir dir;
    Settings s = defaultsIn(dir);
    OptionsDialog dialog(s);
    EXPECT_EQ(dialog.windowTitle(), "Options");
    EXPECT_TRUE(dialog.windowFlags() & Qt::Tool);
    const auto at = [&](QWidget* w) { return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()); };
    // The numbers are exact pixels in the dialog's coordinates. This label covers x 112 to 136,
    // and the rate bar below starts at 136.
    EXPECT_EQ(at(dialog.rateValue()), QRect(112, 78, 25, 17));
    EXPECT_EQ(at(dialog.rateBar()), QRect(136, 78, 73, 17));
    EXPECT_EQ(at(dialog.widthBar()), QRect(136, 108, 73, 17));
    EXPECT_EQ(at(dialog.averagingRadio()), QRect(24, 48, 65, 25));
    EXPECT_EQ(at(dialog.folderLabel()), QRect(56, 304, 217, 17));
    EXPECT_EQ(at(dialog.closeButton()), QRect(232, 328, 57, 25));
    // Guards the size of the dialog itself. The button's last pixel is at x 288 and y 352, so the
    // dialog must measure at least 289 by 353.
    EXPECT_TRUE(QRect(QPoint(0, 0), dialog.size()).contains(at(dialog.closeButton())));
    EXPECT_EQ(dialog.sameFolderRadio()->text(), "元画像と同じところへ作成");
    EXPECT_EQ(dialog.closeButton()->text(), "閉じる");
    EXPECT_EQ(dialog.keepAspectCheck()->text(), "縦横比を維持する");
    EXPECT_EQ(dialog.keepAspectCheck()->toolTip(), "プログレシッブ？");
    EXPECT_EQ(dialog.widthBar()->toolTip(), "幅");
    EXPECT_EQ(dialog.heightBar()->toolTip(), "高さ");
    EXPECT_EQ(dialog.methodHeading()->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_EQ(dialog.rateLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));
    // The mask drops the vertical flags, leaving just the horizontal alignment to compare.
    EXPECT_EQ(dialog.widthValue()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    // Two separate groups of options.
    dialog.otherFolderRadio()->setChecked(true);
    // Qt makes radio buttons under one parent exclusive by default. If the two pairs shared a
    // group, checking this one would clear the folder choice made just before.
    dialog.averagingRadio()->setChecked(true);
    EXPECT_TRUE(dialog.otherFolderRadio()->isChecked());
    EXPECT_FALSE(dialog.sameFolderRadio()->isChecked());
    EXPECT_FALSE(dialog.plainRadio()->isChecked());

    dialog.show();
    // Focus can arrive a little after the window is exposed, hence the further wait. Its result is
    // dropped because the assertion after it reports which widget has the focus instead.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    (void)QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog.widthBar(); });
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(dialog.widthBar()));
    // The Tab order starts at the width bar, where the dialog opens, and not at the topmost
    // widget. It has to be kept in step with the dialog's own order.
    const QList<QWidget*> order { dialog.widthBar(), dialog.prefixEdit(), dialog.sameFolderRadio(),
        dialog.otherFolderRadio(), dialog.browseButton(), dialog.suffixEdit(), dialog.closeButton(),
        dialog.plainRadio(), dialog.averagingRadio(), dialog.rateBar(), dialog.heightBar(),
        dialog.keepAspectCheck(), dialog.formatBox(), dialog.qualityBar() };
    QWidget* w = dialog.widthBar();
    // Starts at 1, since the walk already stands on entry 0.
    for (int i = 1; i < order.size(); ++i) {
        // The focus chain also runs through labels and other widgets that Tab passes over, so
        // these are skipped. The chain is a ring and leads back to the width bar in the end.
        do {
            w = w->nextInFocusChain();
        } while (!(w->focusPolicy() & Qt::TabFocus));
        EXPECT_EQ(w, order[i]) << i;
    }
    dialog.close();
}

// The folder's own name is what tells folders apart: a long path shows its end, and the whole
// path in its tooltip; a name that is not UTF-8 shows those bytes as \xHH, as the pickers and the
// report do; closing stores the whole path, every byte of it.
TEST(OptionsDialog, ALongFolderShowsItsEndAndTheWholePathOnHover)
{
    QTemporaryDir dir;
    Settings s = defaultsIn(dir);
    // Short enough to fit the label, so this path must be shown without any cut.
    const QString shortFolder = QStringLiteral("/srv/out");
    const QString longFolder
        = QStringLiteral("/home/someone/Pictures/2026/Holidays in the mountains/サムネイル 最終");
    // Pairs the stored name with the text a person should read. They differ just in the last row,
    // where one byte that is not UTF-8 reads as the four characters \xE9.
    const struct {
        QString folder, readable;
    } cases[] = {
        { shortFolder, shortFolder },
        { longFolder, longFolder },
        { host::fileNameFromBytes("/srv/caf\xE9-latin1"), QStringLiteral("/srv/caf\\xE9-latin1") },
    };
    for (const auto& [folder, readable] : cases) {
        SCOPED_TRACE(readable.toStdString());
        s.folderName = folder;
        OptionsDialog dialog(s);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // The accessor's type does not offer shownText(), the text after shortening, so the label
        // is cast to its real class first.
        auto* label = qobject_cast<ui::FolderLabel*>(dialog.folderLabel());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->toolTip(), readable);
        const QString shown = label->shownText();
        // The space left for text is the inside of the frame less the indent before the first
        // character.
        const int room = label->contentsRect().width() - label->indent();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), room);
        if (folder != longFolder) {
            EXPECT_EQ(shown, readable);
        } else {
            // U+2026 is the single ellipsis character. It stands at the front because the cut is
            // made at the start of the path, leaving the folder's own name readable.
            EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith("/サムネイル 最終")) << shown.toStdString();
        }
        // What is drawn is that text, in the label's frame, left of the "..." button.
        EXPECT_LE(dialog.folderLabel()->geometry().right(), dialog.browseButton()->geometry().left());
        dialog.close();
        // Neither the shortened text nor the readable form may find its way back into the
        // settings. For the last row this means the name as fileNameFromBytes() gave it, not the
        // one spelled with \xE9.
        EXPECT_EQ(s.folderName, folder);
    }
}

// The dialog covers the small main window: a photo dragged "onto the program" lands here. A file
// manager's drag carries the file's URL and its path as text.
TEST_F(OptionsDialogShown, RefusesDroppedFilesEverywhereAndTheTextBoxesKeepTheirText)
{
    // The photo is never created; a drag carries nothing but its URL and text, and these are all
    // the widgets can look at.
    QMimeData file;
    file.setUrls({ QUrl::fromLocalFile(dir.filePath("photo.jpg")) });
    // The text part gives the test its point: a line edit takes dragged text by default, so it
    // would gladly accept this drag if it ignored the URL.
    file.setText(QUrl::fromLocalFile(dir.filePath("photo.jpg")).toString());
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    // childAt() returns null where no child covers the point, and there the dialog itself is the
    // target.
    const auto widgetAt = [&](QPoint p) {
        QWidget* w = dialog.childAt(p);
        return w ? w : &dialog;
    };
    // Every point of the dialog refuses the drag, the text boxes' first.
    QList<QPoint> points { dialog.prefixEdit()->geometry().center(),
        dialog.suffixEdit()->geometry().center() };
    // A point every 12 pixels is closer than the 17 pixel height of the scroll bars, so the grid
    // cannot slip past one of them.
    for (int y = 2; y < dialog.height(); y += 12)
        for (int x = 2; x < dialog.width(); x += 12)
            points << QPoint(x, y);
    for (const QPoint p : points) {
        QWidget* target = widgetAt(p);
        // sendEvent() hands the event straight to the target without translating positions, so the
        // point is mapped into the target's own coordinates first.
        QDragEnterEvent enter(target->mapFrom(&dialog, p), offered, &file, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(target, &enter);
        // A fatal check, so that a dialog which accepts files stops at the first point instead of
        // reporting hundreds.
        ASSERT_FALSE(enter.isAccepted())
            << target->metaObject()->className() << " at " << p.x() << "," << p.y();
    }
    // Nor does a drop that comes all the same change a text box.
    for (QLineEdit* box : { dialog.prefixEdit(), dialog.suffixEdit() }) {
        const QString before = box->text();
        // This drop comes without a drag-enter before it, so the box has to refuse it on its own
        // account.
        QDropEvent drop(QPointF(5, 5), offered, &file, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(box, &drop);
        EXPECT_FALSE(drop.isAccepted());
        EXPECT_EQ(box->text(), before);
    }
    // Dragged text still goes into a box.
    QMimeData text;
    // The counterpart to the refusals: the same box must accept a drag that has text and no URL,
    // so switching drops off altogether would fail here.
    text.setText(QStringLiteral("x_"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.prefixEdit(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    dialog.close();
    EXPECT_EQ(s.prefix, defaultsIn(dir).prefix);
}

TEST(OptionsDialog, EveryLabelShowsItsWholeText)
{
    QTemporaryDir dir;
    Settings s = defaultsIn(dir);
    OptionsDialog dialog(s);
    // The folder label is named separately because it shortens a long path by design.
    EXPECT_EQ(textsThatDoNotFit(&dialog, { dialog.folderLabel() }), QStringList {});
    // Widened, not moved.
    EXPECT_EQ(dialog.methodHeading()->pos(), QPoint(8, 8));
    // The top left corners stay where the layout put them, so a label that needs more room may
    // grow to the right but not shift.
    EXPECT_EQ(dialog.sameFolderRadio()->pos(), QPoint(40, 256));
}

// Where the style draws a part of the bar, at the bar's value.
QRect barPart(const QScrollBar* bar, QStyle::SubControl part)
{
    // The option is filled by hand because QScrollBar's own initStyleOption() is protected. Range,
    // page step and position together decide where the style puts the thumb, so a field left out
    // would give the rectangle of a different bar.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    // Both are set to the value, which is right while no drag is under way; during a drag the two
    // can differ.
    option.sliderPosition = option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

// Real key presses on a focused bar: Right and Left go as the arrow buttons do, the other keys
// and the wheel keep the toolkit's convention (towards the start lowers).
TEST_F(OptionsDialogShown, KeysAndWheelMoveEachBar)
{
    // Every key is tried from the middle of the range, and the table gives the change expected
    // from there.
    const struct {
        Qt::Key key;
        int change; // from the middle value; 1000 stands for the maximum, -1000 for the minimum
    } keys[] = {
        { Qt::Key_Right, +1 },
        { Qt::Key_Left, -1 },
        { Qt::Key_Up, -1 },
        { Qt::Key_Down, +1 },
        { Qt::Key_PageUp, -1 },
        { Qt::Key_PageDown, +1 },
        { Qt::Key_Home, -1000 },
        { Qt::Key_End, +1000 },
    };
    const struct {
        const char* name;
        QScrollBar* bar;
        QLabel* value;
    } bars[] = {
        { "rate", dialog.rateBar(), dialog.rateValue() },
        { "width", dialog.widthBar(), dialog.widthValue() },
        { "height", dialog.heightBar(), dialog.heightValue() },
    };
    for (const auto& [name, bar, value] : bars) {
        // For the rate this is (1 + 100) / 2 = 50 and for the sizes (16 + 640) / 2 = 328, far
        // enough from both ends that a step of one is not limited.
        const int middle = (bar->minimum() + bar->maximum()) / 2;
        bar->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->hasFocus(); }));
        for (const auto& k : keys) {
            SCOPED_TRACE(
                testing::Message() << name << " bar, key " << QKeySequence(k.key).toString().toStdString());
            // Set again before each key, so that the steps do not add up from one key to the next.
            bar->setValue(middle);
            QTest::keyClick(bar, k.key);
            // Turns the table's markers into real bounds. For the width bar End gives 640, Home
            // gives 16 and Right gives 328 + 1 = 329.
            const int expected = k.change == 1000 ? bar->maximum()
                : k.change == -1000               ? bar->minimum()
                                                  : middle + k.change;
            EXPECT_EQ(bar->value(), expected);
            EXPECT_EQ(value->text(), QString::number(expected));
        }
        // The right arrow button raises, as Right does.
        bar->setValue(middle);
        // The place and size of the arrow buttons depend on the style, so it is asked rather than
        // assumed.
        const QRect addLine = barPart(bar, QStyle::SC_ScrollBarAddLine);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, addLine.center());
        EXPECT_EQ(bar->value(), middle + 1) << name << " bar, right arrow";

        bar->setValue(middle);
        // An angle of +120 is one notch of an ordinary wheel, turned away from the user.
        QWheelEvent up(QPointF(bar->rect().center()), bar->mapToGlobal(QPointF(bar->rect().center())),
            QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &up);
        // Just the direction is checked, because the distance per notch depends on the system's
        // wheel setting.
        EXPECT_LT(bar->value(), middle) << name << " bar, wheel up";
    }
    dialog.close();
}

// Compares pictures of the same bar with and without the focus, so a keyboard user can tell which
// bar the keys will move.
TEST_F(OptionsDialogShown, TheFocusedBarShowsIt)
{
    QScrollBar* width = dialog.widthBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return width->hasFocus(); })); // where the dialog opens
    const QColor highlight = width->palette().color(QPalette::Highlight);
    // grab() paints the widget into a pixmap, so its pixels do not depend on other windows lying
    // on top.
    const QImage focused = width->grab().toImage();
    // A corner, the middle of the top edge and the middle of the bottom edge, the last at height -
    // 1 because pixels count from 0.
    const QPoint edges[]
        = { { 0, 0 }, { width->width() / 2, 0 }, { width->width() / 2, width->height() - 1 } };
    for (const QPoint& p : edges)
        EXPECT_EQ(focused.pixelColor(p), highlight) << p.x() << "," << p.y();
    dialog.prefixEdit()->setFocus();
    // The second picture may be taken only after the focus has really left, or it would still show
    // the mark.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !width->hasFocus(); }));
    const QImage unfocused = width->grab().toImage();
    EXPECT_NE(unfocused.pixelColor(width->width() / 2, 0), highlight);
    dialog.close();
}

// Plays press, move and release one at a time, so the state in the middle of a drag can be
// checked: the label follows the thumb while the bar's value waits for the release.
TEST_F(OptionsDialogShown, TheValueLabelFollowsADraggedThumb)
{
    QScrollBar* width = dialog.widthBar();
    const QPoint thumb = barPart(width, QStyle::SC_ScrollBarSlider).center();
    // The last argument is the set of buttons still held after the event: left for the press and
    // the move, none for the release.
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(
            type, QPointF(at), width->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(width, &event);
    };
    send(QEvent::MouseButtonPress, thumb, Qt::LeftButton);
    send(QEvent::MouseMove, thumb + QPoint(10, 0), Qt::LeftButton);
    const int dragged = width->sliderPosition();
    // Compared with the starting value of 64 and not an exact number, since how far 10 pixels
    // reach depends on the thumb's length in the style.
    EXPECT_GT(dragged, 64);
    EXPECT_EQ(dialog.widthValue()->text(), QString::number(dragged)); // follows the thumb
    EXPECT_EQ(width->value(), 64); // the value is taken when the thumb is let go
    send(QEvent::MouseButtonRelease, thumb + QPoint(10, 0), Qt::NoButton);
    EXPECT_EQ(width->value(), dragged);
    dialog.close();
    EXPECT_EQ(s.width, dragged);
}

// Covers what the chooser shows for its title, prompt and starting folder, and what it returns
// when accepted or rejected.
TEST(FolderPicker, CaptionInitialFolderAndCancel)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("out"));
    QString title, selected, prompt;
    // Has to be called before getFolder(), which does not return until the chooser closes. The
    // flag is captured by copy because this helper has already returned when the timer fires; the
    // strings are captured by reference to carry the findings out.
    const auto inspectThen = [&](bool accept) {
        QTimer::singleShot(0, [&, accept] {
            auto* browser = qobject_cast<ui::FolderPicker*>(QApplication::activeModalWidget());
            ASSERT_NE(browser, nullptr);
            title = browser->windowTitle();
            prompt = browser->prompt()->text();
            // Read before the chooser is closed, so it tells what was selected on opening.
            selected = browser->selectedFolder();
            accept ? browser->accept() : browser->reject();
        });
    };
    inspectThen(false);
    // The folder exists and is selected, yet a cancelled chooser must still return an empty
    // string.
    EXPECT_EQ(
        ui::FolderPicker::getFolder(nullptr, "画像変換先フォルダ", dir.filePath("out"), "フォルダの選択"),
        "");
    EXPECT_EQ(title, "フォルダの選択");
    EXPECT_EQ(prompt, "画像変換先フォルダ");
    EXPECT_EQ(selected, QDir::toNativeSeparators(dir.filePath("out")));

    inspectThen(true);
    // Accepting without touching anything returns the starting folder. The empty caption also
    // brings up the fallback title checked below.
    EXPECT_EQ(ui::FolderPicker::getFolder(nullptr, "p", dir.filePath("out"), ""),
        QDir::toNativeSeparators(dir.filePath("out")));
    EXPECT_EQ(title, "Browse for Folder");

    inspectThen(false);
    // A starting folder that does not exist must leave nothing selected, not its nearest parent.
    // The variable still holds "out" from the run before, so an empty value shows that the lambda
    // wrote it anew.
    ui::FolderPicker::getFolder(nullptr, "p", dir.filePath("not/there"), "c");
    EXPECT_EQ(selected, "");
}

// Where a folder's icon and name are drawn in the tree (its row goes on to the column's end).
QRect nameRect(const QTreeView* tree, const QModelIndex& index)
{
    // visualRect() gives the indented, scrolled position in the viewport, and the size hint gives
    // the width the icon and name really need.
    return QRect(tree->visualRect(index).topLeft(), tree->sizeHintForIndex(index));
}

TEST(FolderPicker, OpensWithTheFolderInView)
{
    // Deep below the root, after many folders that sort before it.
    QTemporaryDir dir;
    const QString parent = dir.filePath("a/b/c");
    // Zero padding to three digits makes f000 to f149 sort by name as by number, and "zz-out"
    // sorts after them all, so the target is row 150 of 151.
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(QDir().mkpath(parent + QStringLiteral("/f%1").arg(i, 3, 10, QChar(u'0'))));
    const QString target = parent + "/zz-out";
    ASSERT_TRUE(QDir().mkpath(target));
    // Set at the very end of the inner checks. An assertion that fails in a lambda just returns
    // from that lambda, so the test body checks this flag as well.
    bool inView = false;
    QTimer::singleShot(0, [&] {
        auto* browser = qobject_cast<ui::FolderPicker*>(QApplication::activeModalWidget());
        ASSERT_NE(browser, nullptr);
        // A lambda of its own, so that a failed assertion returns from it alone and the reject()
        // after it still ends the modal loop.
        const auto look = [&] {
            QTreeView* tree = browser->tree();
            const QAbstractItemModel* model = tree->model();
            const QModelIndex current = tree->currentIndex();
            ASSERT_TRUE(current.isValid());
            // Once its folder is listed, with every sibling in place, the selection is in view.
            (void)QTest::qWaitFor([&] { return model->rowCount(current.parent()) == 151; });
            // The 150 numbered folders and the target. The model fills in as the folder is read,
            // and rows that arrive above the selection could push it out of view again.
            ASSERT_EQ(model->rowCount(current.parent()), 151);
            (void)QTest::qWaitFor([&] { return tree->currentIndex().row() == 150; });
            ASSERT_EQ(tree->currentIndex().row(), 150); // sorted, after f000 ... f149
            // The whole rectangle of the icon and name must lie inside the viewport; a name that
            // is partly visible does not count.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return tree->viewport()->rect().contains(nameRect(tree, tree->currentIndex())); }));
            inView = true;
        };
        look();
        browser->reject();
    });
    ui::FolderPicker::getFolder(nullptr, "p", QDir::toNativeSeparators(target), "");
    EXPECT_TRUE(inView);
}

// A deep folder: the chooser opens wide enough to show its name whole, and can be widened.
TEST(FolderPicker, OpensWideEnoughForADeepFolderAndCanBeWidened)
{
    QTemporaryDir dir;
    // Each level adds indentation, and the last name is long as well, so a tree of ordinary width
    // would cut it off.
    const QString target
        = dir.filePath("photos/2026/summer/the mountains/day three/the thumbnails for the album");
    ASSERT_TRUE(QDir().mkpath(target));
    QTimer::singleShot(0, [&] {
        auto* browser = qobject_cast<ui::FolderPicker*>(QApplication::activeModalWidget());
        ASSERT_NE(browser, nullptr);
        QTreeView* tree = browser->tree();
        EXPECT_TRUE(browser->isSizeGripEnabled());
        // A window of fixed size has its maximum width equal to its width, so this shows there is
        // room to grow.
        EXPECT_GT(browser->maximumWidth(), browser->width());
        // Opening wide has a limit: the window with its frame must still fit the screen.
        EXPECT_LE(browser->frameGeometry().width(), browser->screen()->availableGeometry().width());
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QModelIndex current = tree->currentIndex();
            // The selection may not be there yet, so this counts as not ready and the wait tries
            // again.
            if (!current.isValid())
                return false;
            return tree->viewport()->rect().contains(nameRect(tree, current));
        })) << "the folder's name is cut or out of view";
        browser->reject();
    });
    ui::FolderPicker::getFolder(nullptr, "p", QDir::toNativeSeparators(target), "");
}

#ifndef Q_OS_WIN
// A folder whose name is not UTF-8 (from an old archive) is listed, shown by its bytes, and chosen
// by them, as the file picker chooses such files.
TEST(FolderPicker, ListsAndChoosesAFolderWhoseNameIsNotUtf8)
{
    QTemporaryDir dir;
    // In UTF-8 the byte \xe9 would need continuation bytes after it, and \x82 and \xa0 are
    // continuation bytes with nothing to continue. Neither part of the name can be decoded.
    const QByteArray raw = QFile::encodeName(dir.path()) + "/caf\xe9 \x82\xa0";
    // The system call takes the bytes as they are, with no conversion from a QString in between.
    ASSERT_EQ(::mkdir(raw.constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("plain")));
    const QString folder = host::fileNameFromBytes(raw);
    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto* browser = qobject_cast<ui::FolderPicker*>(QApplication::activeModalWidget());
        ASSERT_NE(browser, nullptr);
        QTreeView* tree = browser->tree();
        const QModelIndex current = tree->currentIndex();
        // Rejecting before the return matters: with the chooser left open, getFolder() would not
        // come back.
        if (!current.isValid()) {
            browser->reject();
            return;
        }
        for (int row = 0; row < tree->model()->rowCount(current.parent()); ++row)
            shown << tree->model()->index(row, 0, current.parent()).data().toString();
        // Chosen with the keyboard: down to "plain" and back up.
        tree->setFocus();
        // With just two rows, Down reaches "plain" and Up returns, so the folder accepted below
        // was picked by moving through the tree and not merely left over from opening.
        QTest::keyClick(tree, Qt::Key_Down);
        QTest::keyClick(tree, Qt::Key_Up);
        browser->accept();
    });
    const QString chosen = ui::FolderPicker::getFolder(nullptr, "p", folder, "");
    EXPECT_EQ(shown, (QStringList { "caf\\xE9 \\x82\\xA0", "plain" }));
    // The readable \xHH form is for display; the chosen name must turn back into exactly the bytes
    // given to mkdir().
    EXPECT_EQ(host::fileNameToBytes(chosen), raw);
    ::rmdir(raw.constData());
}
#endif

} // namespace
