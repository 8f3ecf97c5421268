// What a screen reader hears, through the toolkit's accessibility interface: every control of
// the window, the options dialog and the report has a name in the user's language (the drawn
// texts are the same in every language), the bars say what they set and their value, and the
// report's list reads its entries.

#include "host/Translations.h"
#include "ui/BatchReport.h"
#include "ui/FolderLabel.h"
#include "ui/MainWindow.h"
#include "ui/OptionsDialog.h"
#include "ui/PictureView.h"
#include "ui/ReportList.h"

#include "QtPrinters.h"
#include "TestSettings.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace thumbrix;
using namespace thumbrix::ui;

namespace {

QAccessibleInterface* accessible(QObject* o)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
    EXPECT_NE(a, nullptr) << o->metaObject()->className();
    return a;
}

QString nameOf(QObject* o)
{
    QAccessibleInterface* a = accessible(o);
    return a ? a->text(QAccessible::Name) : QString();
}

bool hasJapanese(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000; });
}

// Every control under `root` has a name, in the language asked for: Japanese characters in
// every one, or in none.
void expectNamedIn(QWidget* root, bool japanese)
{
    QList<QWidget*> controls;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QScrollBar*>(w) || qobject_cast<QLineEdit*>(w)
            || qobject_cast<QLabel*>(w) || qobject_cast<ReportList*>(w) || qobject_cast<PictureView*>(w))
            controls << w;
    }
    ASSERT_FALSE(controls.isEmpty());
    for (QWidget* w : controls) {
        if (qobject_cast<QScrollBar*>(w) && w->parentWidget()
            && qobject_cast<ReportList*>(w->parentWidget()->parentWidget()))
            continue; // the list's own scroll bars, which the toolkit names
        const QString name = nameOf(w);
        SCOPED_TRACE(testing::Message() << w->metaObject()->className() << " " << name.toStdString());
        EXPECT_FALSE(name.trimmed().isEmpty());
        if (!qobject_cast<QDialogButtonBox*>(w->parentWidget())) { // the toolkit's OK is OK in Japanese too
            EXPECT_EQ(hasJapanese(name), japanese);
        }
    }
}

BatchOutcome oneFailure()
{
    BatchOutcome outcome;
    outcome.accepted = 2;
    outcome.converted = 1;
    outcome.failures << FileLine { QStringLiteral("/d/bad.jpg"), QStringLiteral("not a picture") };
    return outcome;
}

TEST(Accessibility, EveryControlIsNamedInTheUsersLanguage)
{
    for (const bool japanese : { false, true }) {
        SCOPED_TRACE(japanese ? "ja" : "en");
        std::optional<host::Translations> translations;
        if (japanese)
            translations.emplace(QLocale(QLocale::Japanese, QLocale::Japan));
        QTemporaryDir dir;
        Settings s = defaultSettings();
        s.iniPath = dir.filePath("Thumbrix.ini");
        s.folderName = dir.path();
        MainWindow window(s);
        OptionsDialog options(s, &window);
        BatchReport report(oneFailure(), window.windowTitle(), &window);
        expectNamedIn(&window, japanese);
        expectNamedIn(&options, japanese);
        expectNamedIn(&report, japanese);
    }
}

TEST(Accessibility, TheBarsSayWhatTheySetAndTheirValue)
{
    QTemporaryDir dir;
    Settings s = defaultSettings();
    s.iniPath = dir.filePath("Thumbrix.ini");
    s.width = 120;
    s.height = 90;
    s.rate = 40;
    OptionsDialog options(s);
    const struct {
        QScrollBar* bar;
        QLabel* value;
        int shown;
        const char* name;
        const char* spoken;
    } cases[] = {
        { options.widthBar(), options.widthValue(), 120, "Width in pixels", "Width: %1 pixels" },
        { options.heightBar(), options.heightValue(), 90, "Height in pixels", "Height: %1 pixels" },
        { options.rateBar(), options.rateValue(), 40, "Averaging rate in percent",
            "Averaging rate: %1 percent" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* bar = accessible(c.bar);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->role(), QAccessible::ScrollBar);
        EXPECT_EQ(bar->text(QAccessible::Name), c.name);
        ASSERT_NE(bar->valueInterface(), nullptr);
        EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), c.shown);
        EXPECT_EQ(nameOf(c.value), QString::fromLatin1(c.spoken).arg(c.shown));
        // Moved by the keyboard, as a screen reader's user does.
        c.bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), c.shown + 1);
        EXPECT_EQ(nameOf(c.value), QString::fromLatin1(c.spoken).arg(c.shown + 1));
    }
    // A description where the name alone does not say enough; the odd tooltip is not read.
    EXPECT_EQ(accessible(options.keepAspectCheck())->text(QAccessible::Description),
        "Each picture fits inside the target size without being distorted");
}

TEST(Accessibility, TheReportsListReadsItsEntries)
{
    MainWindow* none = nullptr;
    BatchReport report(oneFailure(), QStringLiteral("Thumbrix"), none);
    ReportList* list = report.findChild<ReportList*>();
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* a = accessible(list);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), "Files named in the report");
    QAccessibleTextInterface* text = a->textInterface();
    ASSERT_NE(text, nullptr);
    const QString read = text->text(0, text->characterCount());
    EXPECT_TRUE(read.contains("bad.jpg") && read.contains("not a picture")) << read.toStdString();
}

} // namespace
