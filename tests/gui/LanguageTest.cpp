// The user's locale chooses the language of our own messages and of Qt's texts in the pickers;
// the window's and the options dialog's own texts read the same in every locale.

#include "host/Translations.h"
#include "ui/BatchReport.h"
#include "ui/FolderPicker.h"
#include "ui/MainWindow.h"
#include "ui/OptionsDialog.h"
#include "ui/ProgressStrip.h"

#include "Fixtures.h"
#include "QtPrinters.h"
#include "TestSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace thumbrix;

namespace {

ui::BatchOutcome stoppedWithAFailure()
{
    // The counts add up, 1 converted + 3 not started + 1 failed = 5 accepted, so each line of the
    // summary has a number of its own to show.
    ui::BatchOutcome outcome;
    outcome.accepted = 5;
    outcome.converted = 1;
    outcome.stopped = true;
    outcome.notStarted = 3;
    outcome.failures << ui::FileLine { QStringLiteral("/d/bad.jpg"), QStringLiteral("not a picture") };
    return outcome;
}

// Texts that do not change with the locale.
QStringList fixedTexts()
{
    // The widgets are built anew on each call, so their texts are made under whatever translators
    // are installed at that moment.
    QTemporaryDir dir;
    Settings s = defaultSettings();
    s.folderName = dir.path();
    ui::OptionsDialog options(s);
    ui::MainWindow window(s);
    return { options.windowTitle(), options.methodHeading()->text(), options.sameFolderRadio()->text(),
        options.closeButton()->text(), window.windowTitle(), window.optionsButton()->text(),
        window.browseButton()->text() };
}

TEST(Translations, JapaneseForOurMessagesAndQtsOwnTexts)
{
    // Taken before any translator is installed, as the measure for the same call made under
    // Japanese below.
    const QStringList fixed = fixedTexts();
    // The strip is made and filled before the language changes. The same object must then read
    // Japanese inside the block and English after it, without another start or setDone.
    ui::ProgressStrip strip(nullptr);
    strip.start(12);
    strip.setDone(3);
    {
        // The translation lasts as long as this object, so the block's end is what brings English
        // back for the last two checks.
        const host::Translations japanese(QLocale(QLocale::Japanese, QLocale::Japan));
        EXPECT_TRUE(japanese.ownLoaded());
        EXPECT_TRUE(japanese.qtLoaded());
        EXPECT_EQ(ui::BatchReport::summaryText(stoppedWithAFailure()),
            "5 件中 1 件を変換しました。\n変換を中止したため、3 件は変換していません。\n"
            "1 件は変換できませんでした（下の一覧のとおり）。");
        EXPECT_EQ(strip.text(), "12 件中 3 件完了");
        // The lookup goes by context and source text together; a change to either in the code that
        // shows this message would have to be made here too.
        EXPECT_EQ(QCoreApplication::translate("SettingsSaveReport", "Settings not saved"),
            "設定を保存できませんでした");
        EXPECT_EQ(ui::FolderPicker(nullptr, "p").windowTitle(), "フォルダの参照");
        // Qt's own texts in the file-open dialog and the buttons of the pickers.
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "アドレス:");
        // Checks only that a translation exists, not how it is worded.
        EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
        EXPECT_EQ(fixedTexts(), fixed);
    }
    // Gone with the object.
    EXPECT_EQ(strip.text(), "3 of 12 files done");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
}

// The reasons come from the conversion core: they speak the window's language too.
TEST(Translations, TheReportsReasonsSpeakTheLanguageOfTheLocale)
{
    // One window serves both languages: it is built under English and has to report in Japanese
    // later without being made again.
    QTemporaryDir dir;
    Settings s = defaultSettings();
    ui::MainWindow window(s);
    // The first file is never created and the second is written with no bytes, so each fails for a
    // different reason.
    const QStringList paths { dir.filePath("missing.jpg"), dir.filePath("empty.jpg") };
    const auto reasons = [&] {
        // The report is looked up straight after this call, with no waiting, so it has to exist by
        // the time convertBatch returns.
        window.convertBatch(paths);
        auto* report = window.findChild<ui::BatchReport*>(QStringLiteral("failureReport"));
        EXPECT_NE(report, nullptr);
        const QString whole = report ? report->details()->wholeText() : QString();
        if (report)
            report->setObjectName(QString()); // the next look finds the next report
        return whole;
    };
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("empty.jpg"), ""));
    const QString english = reasons();
    // One line for each file, in the order of the paths given, as path, colon and reason. The
    // Japanese checks below rely on that order when they split the text at line breaks.
    EXPECT_EQ(english,
        dir.filePath("missing.jpg") + ": the file does not exist\n" + dir.filePath("empty.jpg")
            + ": the file is empty");
    {
        const host::Translations japanese(QLocale(QLocale::Japanese, QLocale::Japan));
        // The batch runs a second time because the reasons have to be produced while Japanese is
        // loaded.
        const QString translated = reasons();
        EXPECT_EQ(translated.section(u'\n', 0, 0), dir.filePath("missing.jpg") + ": ファイルがありません");
        EXPECT_EQ(translated.section(u'\n', 1, 1), dir.filePath("empty.jpg") + ": ファイルが空です");
    }
}

TEST(Translations, EnglishFirstKeepsEnglishAndQtFollowsALanguageWeLack)
{
    // Read with no translator installed, so this is the source text that both locales below must
    // leave unchanged.
    const QString english = ui::BatchReport::summaryText(stoppedWithAFailure());
    EXPECT_EQ(english,
        "Converted: 1 of 5 files.\nNot converted because you stopped the conversion: 3.\n"
        "Could not be converted: 1 (listed below).");
    {
        const host::Translations us(QLocale(QLocale::English, QLocale::UnitedStates));
        // With English as the first language neither catalogue is loaded, and the source texts
        // serve as they are.
        EXPECT_FALSE(us.ownLoaded());
        EXPECT_FALSE(us.qtLoaded());
        EXPECT_EQ(ui::BatchReport::summaryText(stoppedWithAFailure()), english);
    }
    {
        const host::Translations german(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_FALSE(german.ownLoaded()); // ours stay English
        // The two catalogues load independently: lacking our own German one does not keep Qt's
        // from being used, so the picker's label changes while the summary stays English.
        EXPECT_TRUE(german.qtLoaded());
        EXPECT_EQ(ui::BatchReport::summaryText(stoppedWithAFailure()), english);
        EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
    }
}

} // namespace
