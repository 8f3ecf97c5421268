// Opens the real windows for a screenshot: the main window after a drop of the files given
// (the drop goes through the same events a desktop sends, and a report follows when a file
// fails), or the options dialog; in the language of the locale, as the program. The settings are
// those of Thumbrix.ini in the temporary folder (its output format, say), with a target of
// 160 × 120 unless --size says otherwise.
//   thumbrix-showcase [--size WxH] --drop FILE...   |   thumbrix-showcase --options

#include "host/Translations.h"
#include "ui/BatchReport.h"
#include "ui/MainWindow.h"
#include "ui/OptionsDialog.h"
#include "ui/PictureView.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QSize>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>

using namespace thumbrix;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const host::Translations translations(host::messageLocale());
    QStringList args = QApplication::arguments().mid(1);
    const bool options = args.removeAll(QStringLiteral("--options")) > 0;
    args.removeAll(QStringLiteral("--drop"));
    QSize target(160, 120);
    if (const qsizetype at = args.indexOf(QStringLiteral("--size")); at >= 0 && at + 1 < args.size()) {
        const QStringList sides = args.at(at + 1).split(u'x');
        if (sides.size() == 2)
            target = QSize(sides[0].toInt(), sides[1].toInt());
        args.remove(at, 2);
    }

    static Settings settings;
    loadSettings(settings, QDir::tempPath());
    settings.stretch = 1;
    settings.width = target.width();
    settings.height = target.height();
    settings.sameFolder = 1;
    settings.folderName = QDir::tempPath();

    ui::MainWindow window(settings);
    window.move(40, 40);
    window.show();
    std::unique_ptr<ui::OptionsDialog> dialog;
    if (options) {
        dialog = std::make_unique<ui::OptionsDialog>(settings);
        dialog->move(320, 40);
        dialog->show();
        dialog->activateWindow(); // as the options button leaves it: the focus on the width bar
    }
    QTimer::singleShot(300, [&] {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : args)
            urls << QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
        data.setUrls(urls);
        if (!urls.isEmpty()) {
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window.view(), &enter);
            QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window.view(), &move);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window.view(), &drop);
            QCoreApplication::processEvents();
            while (window.batchRunning())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // The report beside the window, not over it.
            for (ui::BatchReport* report : window.findChildren<ui::BatchReport*>())
                report->move(window.frameGeometry().right() + 24, window.frameGeometry().top());
        }
        std::puts("ready");
        std::fflush(stdout);
    });
    return QApplication::exec();
}
