// thumbrix-convert: converts files given on the command line exactly as a drop on the window
// would, with the settings of Thumbrix.ini and overrides that last for one run.

#include "ConvertOptions.h"
#include "convert/GetPicture.h"
#include "host/AppFolder.h"
#include "host/PathSeparator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace thumbrix;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("thumbrix"));

    const ParsedOptions parsed = parseConvertOptions(QCoreApplication::arguments());
    if (!parsed.message.isEmpty())
        std::fputs(qUtf8Printable(parsed.message + u'\n'), parsed.exitCode == 0 ? stdout : stderr);
    if (parsed.exitCode >= 0)
        return parsed.exitCode;

    host::PictureSurface loadPic;
    host::PictureSurface view;
    view.resize(parsed.settings.Width, parsed.settings.Height);
    view.blank();

    bool anyFailed = false;
    for (const QString& argument : parsed.files) {
        // A drop always hands full paths.
        const QString path = QDir::toNativeSeparators(QFileInfo(argument).absoluteFilePath());
        const ConversionResult result = GetPicture(path, parsed.settings, loadPic, view);
        switch (result.outcome) {
        case ConversionResult::Outcome::Converted:
            std::fputs(qUtf8Printable(result.output + u'\n'), stdout);
            break;
        case ConversionResult::Outcome::Failed:
            anyFailed = true;
            std::fputs(qUtf8Printable(QStringLiteral("thumbrix-convert: ") + describeFailure(result) + u'\n'), stderr);
            break;
        case ConversionResult::Outcome::Ignored:
            break;
        }
    }
    return anyFailed ? 1 : 0;
}
