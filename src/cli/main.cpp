// thumbrix-convert: converts files given on the command line exactly as a drop on the window
// would, with the settings of Thumbrix.ini and overrides that last for one run.

#include "ConvertOptions.h"
#include "ConvertPlan.h"
#include "FileList.h"
#include "Interrupt.h"
#include "Progress.h"
#include "convert/Batch.h"
#include "convert/QtMessages.h"
#include "host/FileName.h"
#include "host/AtomicFile.h"
#include "host/FileSystem.h"
#include "host/MemoryPolicy.h"
#include "host/Translations.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

using namespace thumbrix;

namespace {

bool quietRun = false;

// Qt's messages (a picture reader's "Corrupt JPEG data: ...") are told as the converter's own:
// with the name of the file they are about, and not under -q.
void onQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (catchQtMessage(message))
        return;
    if (!quietRun || type == QtFatalMsg)
        std::fputs(
            qUtf8Printable(QStringLiteral("thumbrix-convert: ") + cli::escapedControls(message) + u'\n'),
            stderr);
}

} // namespace

int main(int argc, char* argv[])
{
    host::keepLargeBlocksForReuse();
    host::prepareToReplaceFiles(); // before the planner's and the workers' threads
    qInstallMessageHandler(onQtMessage);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("thumbrix"));
    const host::Translations translations(host::messageLocale());

    // Not QCoreApplication::arguments(), which decodes every argument as UTF-8 and loses the
    // bytes of a file name that is not.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << host::fileNameFromBytes(QByteArray(argv[i]));
    const ParsedOptions parsed = parseConvertOptions(arguments);
    if (!parsed.message.isEmpty())
        std::fputs(qUtf8Printable(parsed.message + u'\n'), parsed.exitCode == 0 ? stdout : stderr);
    if (parsed.exitCode >= 0)
        return parsed.exitCode;

    cli::PlanRequest request { {}, parsed.settings, parsed.recursive, parsed.mirror, parsed.update,
        std::size_t(parsed.files.size()), {}, false };
    // A drop always hands full paths.
    for (const QString& path : parsed.files)
        request.paths << host::absolutePath(path);
    for (const QString& list : parsed.fileLists) {
        if (const auto error = cli::readFileList(list, parsed.listSeparator, request.paths)) {
            std::fputs(
                qUtf8Printable(
                    QCoreApplication::translate("cli", "thumbrix-convert: the list %1 cannot be read (%2)\n")
                        .arg(cli::escapedControls(host::displayFileName(list)), *error)),
                stderr);
            return 2;
        }
    }

    // A line at a time, so that a reader of the list sees each file as it is written, and a
    // reader that went away is noticed at the next file rather than kilobytes later.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    quietRun = parsed.quiet;
    cli::Report report(parsed.quiet, ::isatty(STDERR_FILENO) == 1);
    bool anyFailed = false;
    cli::stopOnInterrupt();
    cli::stopWhenOutputCloses();

    // The plan is made on a thread of its own while the batch converts what it has handed on;
    // what it tells is said here, on this thread, in the order it was told.
    struct Told {
        bool failure;
        QString line;
    };
    // As cp: a file named on the command line that is not converted fails the run; one met in a
    // walk or a list is only told.
    bool namedPassedOver = false;
    std::mutex toldMutex;
    std::vector<Told> told;
    std::atomic<std::size_t> found { 0 }, planned { 0 };
    std::atomic<bool> planComplete { false };
    std::size_t upToDate = 0;
    BatchFeed feed;
    request.onFound = [&found](std::size_t files) { found = files; };
    std::thread planner([&] {
        const auto tell = [&](bool failure, const QString& line) {
            const std::lock_guard lock(toldMutex);
            told.push_back({ failure, line });
        };
        upToDate = cli::planConversion(request,
            { [&](BatchItem item) {
                 ++planned;
                 feed.push(std::move(item));
             },
                [&](const QString& line, bool named) {
                    if (named)
                        namedPassedOver = true;
                    tell(false, line);
                },
                [&](const QString& line) { tell(true, line); } });
        planComplete = true;
        feed.close();
    });
    bool progressStarted = false;
    const auto catchUp = [&] {
        std::vector<Told> lines;
        {
            const std::lock_guard lock(toldMutex);
            lines.swap(told);
        }
        for (const Told& t : lines) {
            if (t.failure) {
                anyFailed = true;
                report.failed(t.line);
            } else {
                report.note(t.line);
            }
        }
        if (!progressStarted && planComplete) {
            progressStarted = true;
            report.startProgress(planned);
        } else if (!progressStarted) {
            report.found(found);
        }
    };

    BatchControl control;
    control.stopRequested = [] { return cli::interruptSignal() != 0 || cli::outputClosed(); };
    control.viewPart = QSize(); // nothing is shown
    control.whileWaiting = catchUp;
    const BatchSummary summary = runBatch(
        feed, parsed.settings, parsed.jobs,
        [&](std::size_t, const BatchResult& done) {
            catchUp();
            const ConversionResult& result = done.result;
            for (const QString& message : done.qtMessages) {
                // The reason of a failure often is the reader's message already.
                if (!result.error.contains(message))
                    report.note(host::displayFileName(result.source) + QStringLiteral(": ") + message);
            }
            if (result.outcome == ConversionResult::Outcome::Converted) {
                report.written(result.output);
                if (!result.note.isEmpty())
                    report.note(describeNote(result));
            } else if (result.outcome == ConversionResult::Outcome::Failed) {
                anyFailed = true;
                report.failed(describeFailure(result));
            }
            report.advance();
        },
        control);
    planner.join();
    catchUp();
    report.endProgress();
    if (parsed.update)
        report.note(upToDate == 1
                ? QCoreApplication::translate("cli", "1 file was up to date and passed over")
                : QCoreApplication::translate("cli", "%1 files were up to date and passed over")
                      .arg(upToDate));
    // The list of written files is part of the result: a list cut short (a full disk) fails.
    const bool listWritten = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (cli::outputClosed()) {
        // The list's reader went away: the run stopped as for SIGTERM, and says why.
        report.failed(QCoreApplication::translate(
            "cli", "stopped: standard output was closed before the end; %1 of %2 files were not converted")
                          .arg(summary.notStarted)
                          .arg(summary.items));
        return 1;
    }
    if (!listWritten)
        report.failed(QCoreApplication::translate(
            "cli", "standard output cannot be written: the list of written files is not whole"));
    if (summary.stopped) {
        report.failed(QCoreApplication::translate("cli", "stopped: %1 of %2 files were not converted")
                          .arg(summary.notStarted)
                          .arg(summary.items));
        return 128 + cli::interruptSignal(); // as a shell tells a program ended by the signal
    }
    return anyFailed || namedPassedOver || !listWritten ? 1 : 0;
}
