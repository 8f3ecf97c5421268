// A save of the settings that fails is told in the window: the file, the reason, and each cause
// once per run.

#include "ui/SettingsSaveReport.h"
#include "ui/OptionsDialog.h"

#include "Fixtures.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace thumbrix;

namespace {

// Copied out of each box before it is accepted, so the checks do not depend on the box still
// existing. The parent is only compared, never followed.
struct Message {
    QString text;
    QWidget* parent;
    Qt::WindowModality modality;
};

// Runs `action`, answering each message it shows as the user would; what the messages said.
std::vector<Message> messagesDuring(const std::function<void()>& action)
{
    // A message box blocks inside action, so the answer has to come from the box's own event loop.
    // The zero timer keeps firing there until action returns; if nothing is shown, the result is
    // empty.
    std::vector<Message> shown;
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&shown] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            // A box already accepted may still be among the top-level widgets; the visibility test
            // keeps it from being recorded twice.
            if (box && box->isVisible()) {
                shown.push_back({ box->text() + u'\n' + box->informativeText(), box->parentWidget(),
                    box->windowModality() });
                box->accept();
            }
        }
    });
    answer.start();
    action();
    return shown;
}

TEST(SettingsSaveReport, NamesTheFileAndTheReasonOncePerCause)
{
    QWidget window;
    window.show();
    ui::SettingsSaveReport report;
    const QString path = QStringLiteral("/opt/thumbrix/Thumbrix.ini");

    auto shown = messagesDuring([&] {
        // No reason means the save went well: nothing is shown and tell returns false. It returns
        // true only when it has put up a message.
        EXPECT_FALSE(report.tell(&window, path, std::nullopt));
        EXPECT_TRUE(report.tell(&window, path, QStringLiteral("Read-only file system")));
    });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.contains(path)) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains("Read-only file system")) << shown[0].text.toStdString();
    EXPECT_EQ(shown[0].parent, &window);
    EXPECT_EQ(shown[0].modality, Qt::WindowModal);

    shown = messagesDuring([&] {
        // This reason was told above, so it stays silent. The next one has the same path but a new
        // reason, and is told.
        EXPECT_FALSE(report.tell(&window, path, QStringLiteral("Read-only file system")));
        EXPECT_TRUE(report.tell(&window, path, QStringLiteral("No space left on device")));
    });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.contains("No space left on device"));
}

TEST(SettingsSaveReport, TheOptionsDialogTellsAFailedSaveBeforeItCloses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("plain-file"), "x"));
    Settings s;
    loadSettingsFrom(s, dir.filePath("plain-file/Thumbrix.ini"), dir.path());

    ui::OptionsDialog dialog(s);
    dialog.show();
    auto shown = messagesDuring([&] { dialog.onCloseClicked(); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.contains(s.iniPath)) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains("its folder cannot be created")) << shown[0].text.toStdString();
    EXPECT_EQ(shown[0].parent, &dialog);

    // The same cause at the next close is not told again.
    ui::OptionsDialog again(s);
    again.show();
    shown = messagesDuring([&] { again.onCloseClicked(); });
    EXPECT_TRUE(shown.empty());
}

// A prefix or suffix that names a folder, or holds a NUL, is kept as typed and said at every close.
TEST(SettingsSaveReport, TheOptionsDialogSaysWhenNoOutputNameCanBeMade)
{
    QTemporaryDir dir;
    Settings s;
    loadSettingsFrom(s, dir.filePath("Thumbrix.ini"), dir.path());
    const struct {
        QString prefix, suffix;
        const char* said; // empty: nothing is said
    } cases[] = {
        { "tx_", "$date", "" },
        { "../", "", "the prefix \"../\" holds the folder separator \"/\"" },
        { "", QString::fromUtf8("x\0", 2), "the suffix holds a NUL character" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        ui::OptionsDialog dialog(s);
        dialog.prefixEdit()->setText(c.prefix);
        dialog.suffixEdit()->setText(c.suffix);
        dialog.show();
        const auto shown = messagesDuring([&] { dialog.onCloseClicked(); });
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(s.prefix, c.prefix);
        EXPECT_EQ(s.suffix, c.suffix);
        if (!*c.said) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].text.contains(QString::fromUtf8(c.said))) << shown[0].text.toStdString();
        EXPECT_EQ(shown[0].parent, &dialog);
    }
}

// Quitting closes the dialog and keeps what was typed, without a box that would hold up the quit.
TEST(SettingsSaveReport, TheOptionsDialogSaysNothingWhileTheProgramQuits)
{
    QTemporaryDir dir;
    Settings s;
    loadSettingsFrom(s, dir.filePath("Thumbrix.ini"), dir.path());
    ui::OptionsDialog dialog(s);
    dialog.prefixEdit()->setText(QStringLiteral("../"));
    dialog.show();
    const auto shown = messagesDuring([] {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QApplication::exec();
    });
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(s.prefix, "../");
}

} // namespace
