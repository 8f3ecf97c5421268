#include "ConvertOptions.h"

#include "host/AppFolder.h"
#include "host/FileName.h"
#include "host/FileSystem.h"
#include "host/PathSeparator.h"
#include "picture/PictureLimits.h"
#include "settings/IniNumber.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QThread>

namespace thumbrix {

ParsedOptions parseConvertOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Converts picture files (BMP, JPEG, ICO, PNG, GIF, WebP, TIFF, HEIC, HEIF, AVIF) to BMP files\n"
        "of the target size, exactly as a drop on the Thumbrix window would. The settings come from\n"
        "Thumbrix.ini; the options below change them for this run only, and the file is never\n"
        "written."));
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Show this help."));
    const QCommandLineOption ini(
        QStringLiteral("ini"), QStringLiteral("Read the settings from FILE."), QStringLiteral("FILE"));
    const QCommandLineOption size(
        QStringLiteral("size"), QStringLiteral("Target size, e.g. 64x64."), QStringLiteral("WxH"));
    const QCommandLineOption keep(QStringLiteral("keep-aspect"), QStringLiteral("Keep the aspect ratio."));
    const QCommandLineOption noKeep(
        QStringLiteral("no-keep-aspect"), QStringLiteral("Stretch to the target size."));
    const QCommandLineOption method(
        QStringLiteral("method"), QStringLiteral("plain or average."), QStringLiteral("METHOD"));
    const QCommandLineOption rate(
        QStringLiteral("rate"), QStringLiteral("Averaging rate in percent."), QStringLiteral("N"));
    const QCommandLineOption prefix(
        QStringLiteral("prefix"), QStringLiteral("Name prefix (tokens allowed)."), QStringLiteral("TEXT"));
    const QCommandLineOption suffix(
        QStringLiteral("suffix"), QStringLiteral("Name suffix (tokens allowed)."), QStringLiteral("TEXT"));
    const QCommandLineOption out(QStringLiteral("out"),
        QStringLiteral("Write into DIR instead of beside each source."), QStringLiteral("DIR"));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
        QStringLiteral("Conversions at once (default: one per core)."), QStringLiteral("N"));
    const QCommandLineOption recursive({ QStringLiteral("r"), QStringLiteral("recursive") },
        QStringLiteral("Convert the pictures in the folders given, and in their subfolders; with --out, "
                       "the subfolders are laid out again below DIR."));
    const QCommandLineOption filesFrom(QStringLiteral("files-from"),
        QStringLiteral("Read paths from FILE, one per line ('-' for standard input)."),
        QStringLiteral("FILE"));
    const QCommandLineOption null({ QStringLiteral("0"), QStringLiteral("null") },
        QStringLiteral("The --files-from paths end with NUL bytes, as find -print0 writes them."));
    const QCommandLineOption update(QStringLiteral("update"),
        QStringLiteral("Pass over a file whose output exists and is newer than it."));
    const QCommandLineOption quiet({ QStringLiteral("q"), QStringLiteral("quiet") },
        QStringLiteral("Print failures only: no progress, no written files, no notes."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    parser.addOptions({ help, version, ini, size, keep, noKeep, method, rate, prefix, suffix, out, jobs,
        recursive, filesFrom, null, update, quiet });
    parser.addPositionalArgument(QStringLiteral("FILE"),
        QStringLiteral("Picture files (and folders, with -r)."), QStringLiteral("FILE..."));

    ParsedOptions parsed;
    const auto usage = [&parsed](const QString& message) {
        parsed.exitCode = 2;
        parsed.message = QStringLiteral("thumbrix-convert: ") + message
            + QStringLiteral("\nTry 'thumbrix-convert --help'.");
        return parsed;
    };

    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        parsed.exitCode = 0;
        parsed.message = parser.helpText();
        return parsed;
    }
    if (parser.isSet(version)) {
        parsed.exitCode = 0;
        parsed.message = QStringLiteral("thumbrix-convert " THUMBRIX_VERSION);
        return parsed;
    }

    const QString appFolder = host::applicationFolder();
    const QString iniPath = parser.isSet(ini)
        ? host::absolutePath(parser.value(ini))
        : host::settingsFilePath(appFolder, QString::fromLatin1(kIniFileName));
    if (parser.isSet(ini) && host::pathKind(iniPath) != host::PathKind::File)
        return usage(
            QStringLiteral("the settings file %1 does not exist").arg(host::displayFileName(iniPath)));
    LoadSettingsFrom(parsed.settings, iniPath, appFolder);
    Settings& s = parsed.settings;

    if (parser.isSet(size)) {
        static const QRegularExpression form(QStringLiteral("^(\\d+)[xX](\\d+)$"));
        const auto match = form.match(parser.value(size));
        const auto side = [&match](int n) { // 0 for no side a picture may have
            bool ok = false;
            const int value = match.captured(n).toInt(&ok);
            return ok && value >= 1 && value <= picture::kMaxPictureSide ? value : 0;
        };
        const int width = side(1), height = side(2);
        if (width == 0 || height == 0)
            return usage(
                QStringLiteral("--size takes WIDTHxHEIGHT in pixels, such as 64x64, each from 1 to %1")
                    .arg(picture::kMaxPictureSide));
        s.Width = width;
        s.Height = height;
    }
    if (parser.isSet(keep) && parser.isSet(noKeep))
        return usage(QStringLiteral("--keep-aspect and --no-keep-aspect exclude each other"));
    if (parser.isSet(keep))
        s.Stretch = 1;
    if (parser.isSet(noKeep))
        s.Stretch = 0;
    if (parser.isSet(method)) {
        const QString m = parser.value(method);
        if (m == u"plain")
            s.Commit = 0;
        else if (m == u"average")
            s.Commit = 1;
        else
            return usage(QStringLiteral("--method takes plain or average"));
    }
    if (parser.isSet(rate)) {
        const auto value = parseIniInteger(parser.value(rate));
        if (!value || *value < 0 || *value > 100 || parser.value(rate).contains(u'.'))
            return usage(QStringLiteral("--rate takes a whole number from 0 to 100"));
        s.Rate = *value;
    }
    if (parser.isSet(prefix))
        s.Prefix = parser.value(prefix);
    if (parser.isSet(suffix))
        s.Suffix = parser.value(suffix);
    if (parser.isSet(out)) {
        QString folder = host::absolutePath(parser.value(out));
        // The output name adds one separator behind the folder.
        while (folder.endsWith(host::kPathSeparator))
            folder.chop(1);
        s.SameFolder = 1;
        s.FolderName = folder;
        parsed.mirror = true;
    }

    parsed.jobs = QThread::idealThreadCount();
    if (parser.isSet(jobs)) {
        bool ok = false;
        parsed.jobs = parser.value(jobs).toInt(&ok);
        if (!ok || parsed.jobs < 1 || parsed.jobs > 1024)
            return usage(QStringLiteral("--jobs takes a whole number from 1 to 1024"));
    }

    parsed.recursive = parser.isSet(recursive);
    parsed.update = parser.isSet(update);
    parsed.quiet = parser.isSet(quiet);
    parsed.fileLists = parser.values(filesFrom);
    if (parsed.fileLists.count(QStringLiteral("-")) > 1)
        return usage(QStringLiteral("standard input can be read as one --files-from list only"));
    if (parser.isSet(null) && parsed.fileLists.isEmpty())
        return usage(QStringLiteral("--null is for the lists of --files-from"));
    if (parser.isSet(null))
        parsed.listSeparator = '\0';

    parsed.files = parser.positionalArguments();
    if (parsed.files.isEmpty() && parsed.fileLists.isEmpty())
        return usage(QStringLiteral("no files given"));
    return parsed;
}

} // namespace thumbrix
