// thumbrix-convert: converts files given on the command line exactly as a drop on the window
// would, with the settings of Thumbrix.ini and overrides that last for one run.

#include "ConvertOptions.h"
#include "convert/Batch.h"
#include "host/FileName.h"
#include "host/FileSystem.h"
#include "host/MemoryPolicy.h"

#include <QCoreApplication>

#include <cstdio>

using namespace thumbrix;

int main(int argc, char* argv[])
{
    host::keepLargeBlocksForReuse();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("thumbrix"));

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

    // A drop always hands full paths.
    QStringList paths;
    for (const QString& argument : parsed.files)
        paths << host::absolutePath(argument);

    bool anyFailed = false;
    runBatch(planBatch(paths, parsed.settings), parsed.settings, parsed.jobs,
        [&anyFailed](std::size_t, const BatchResult& done) {
            const ConversionResult& result = done.result;
            if (result.outcome == ConversionResult::Outcome::Converted) {
                // The name's own bytes, so that the list can feed other programs.
                std::fputs((host::fileNameToBytes(result.output) + '\n').constData(), stdout);
            } else if (result.outcome == ConversionResult::Outcome::Failed) {
                anyFailed = true;
                std::fputs(
                    qUtf8Printable(QStringLiteral("thumbrix-convert: ") + describeFailure(result) + u'\n'),
                    stderr);
            }
        });
    return anyFailed ? 1 : 0;
}
