/*
 * Turns the command line into one ParsedOptions: settings loaded from the ini file, then changed
 * by the options, plus the paths and run switches. Arguments are first searched for unknown
 * options, then handed to Qt's parser, and the requests that just print something are answered
 * before any settings file is read. After that each option is checked and written over the loaded
 * settings. The first mistake ends the reading with exit code 2 and a message, while a complete
 * reading leaves exitCode at -1. Nothing is printed here and no list is opened.
 */
#include "ConvertOptions.h"

#include "Progress.h"
#include "convert/OutputName.h"
#include "convert/SourcePath.h"
#include "host/AppFolder.h"
#include "host/FileName.h"
#include "host/FileSystem.h"
#include "host/PathSeparator.h"
#include "picture/OutputFormat.h"
#include "picture/PictureLimits.h"
#include "settings/IconSizes.h"
#include "settings/IniNumber.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

namespace thumbrix {

namespace {

// The first argument before "--" that names no option, as it was written; Qt's own message drops
// the dashes, and takes "-x.jpg" for the five unknown options x, ., j, p and g.
std::optional<QString> unknownOption(const QStringList& arguments, const QList<QCommandLineOption>& options)
{
    // An option counts as valued when it was declared with a value name. The letter check further
    // down looks in flags alone, so a single-letter option that took a value would be reported as
    // unknown.
    QStringList flags, valued; // long names, or single letters
    for (const QCommandLineOption& option : options)
        (option.valueName().isEmpty() ? flags : valued) << option.names();
    // Starts at 1 to pass over the program's name. When a valued option comes last, as in a
    // closing "--size", the step over its value runs past the end and the loop simply stops; the
    // parser then reports the missing value.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--")
            break;
        // A lone "-" and words without a dash are left to the parser as positional arguments.
        if (!argument.startsWith(u'-') || argument == u"-")
            continue;
        // With "--prefix -x --bogus", prefix is valued and has no "=", so -x is stepped over as
        // its value and --bogus is returned. "--size=64x64" is looked up as size and carries its
        // value with it, so the next argument is still examined.
        if (argument.startsWith(u"--")) {
            const QString name = argument.mid(2).section(u'=', 0, 0);
            if (valued.contains(name) && !argument.contains(u'='))
                ++i; // its value, which may begin with a dash
            else if (!flags.contains(name) && !valued.contains(name))
                return argument.section(u'=', 0, 0);
            continue;
        }
        // Single letters, several at once ("-rq"); none of them takes a value.
        for (const QChar letter : argument.mid(1))
            if (!flags.contains(QString(letter)))
                return argument;
    }
    return std::nullopt;
}

} // namespace

// Help, the extension list and the version are answered in that order, after the syntax is
// accepted but before any value is checked: "--help --size=x" prints the help, while "--help
// --bogus" is a usage error.
ParsedOptions parseConvertOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("cli",
        "Converts picture files (BMP, JPEG, ICO, PNG, GIF, WebP, TIFF, HEIC, HEIF, AVIF, JPEG XL, SVG,\n"
        "camera raw) to BMP, PNG, JPEG, WebP or icon files of the target size, exactly as a drop on\n"
        "the Thumbrix window would. The settings come from Thumbrix.ini; the options below change\n"
        "them for this run only, and the file is never written."));
    // Help and version are declared like any other option, since parse() acts on none by itself;
    // the branches further down answer them.
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") },
        QCoreApplication::translate("cli", "Show this help."));
    const QCommandLineOption ini(QStringLiteral("ini"),
        QCoreApplication::translate("cli", "Read the settings from FILE."), QStringLiteral("FILE"));
    const QCommandLineOption size(QStringLiteral("size"),
        QCoreApplication::translate("cli", "Target size, e.g. 64x64."), QStringLiteral("WxH"));
    const QCommandLineOption keep(
        QStringLiteral("keep-aspect"), QCoreApplication::translate("cli", "Keep the aspect ratio."));
    const QCommandLineOption noKeep(
        QStringLiteral("no-keep-aspect"), QCoreApplication::translate("cli", "Stretch to the target size."));
    const QCommandLineOption method(QStringLiteral("method"),
        QCoreApplication::translate("cli", "plain or average."), QStringLiteral("METHOD"));
    const QCommandLineOption rate(QStringLiteral("rate"),
        QCoreApplication::translate("cli", "Averaging rate in percent."), QStringLiteral("N"));
    const QCommandLineOption prefix(QStringLiteral("prefix"),
        QCoreApplication::translate("cli", "Name prefix (tokens allowed)."), QStringLiteral("TEXT"));
    const QCommandLineOption suffix(QStringLiteral("suffix"),
        QCoreApplication::translate("cli", "Name suffix (tokens allowed)."), QStringLiteral("TEXT"));
    const QCommandLineOption format(QStringLiteral("format"),
        QCoreApplication::translate("cli", "Output format: bmp, png, jpg, webp or ico."),
        QStringLiteral("FORMAT"));
    const QCommandLineOption quality(QStringLiteral("quality"),
        QCoreApplication::translate("cli", "JPEG and WebP quality, 1 to 100 (WebP 100 is lossless)."),
        QStringLiteral("N"));
    const QCommandLineOption iconSizes(QStringLiteral("icon-sizes"),
        QCoreApplication::translate("cli", "Further sides of an icon's pictures, e.g. 16,32,48,256."),
        QStringLiteral("LIST"));
    const QCommandLineOption out(QStringLiteral("out"),
        QCoreApplication::translate("cli", "Write into DIR instead of beside each source."),
        QStringLiteral("DIR"));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
        QCoreApplication::translate("cli", "Conversions at once (default: one per core)."),
        QStringLiteral("N"));
    const QCommandLineOption recursive({ QStringLiteral("r"), QStringLiteral("recursive") },
        QCoreApplication::translate("cli",
            "Convert the pictures in the folders given, and in their subfolders; with --out, "
            "the subfolders are laid out again below DIR."));
    const QCommandLineOption filesFrom(QStringLiteral("files-from"),
        QCoreApplication::translate("cli", "Read paths from FILE, one per line ('-' for standard input)."),
        QStringLiteral("FILE"));
    const QCommandLineOption null({ QStringLiteral("0"), QStringLiteral("null") },
        QCoreApplication::translate(
            "cli", "The --files-from paths end with NUL bytes, as find -print0 writes them."));
    const QCommandLineOption update(QStringLiteral("update"),
        QCoreApplication::translate("cli", "Pass over a file whose output exists and is newer than it."));
    const QCommandLineOption quiet({ QStringLiteral("q"), QStringLiteral("quiet") },
        QCoreApplication::translate("cli", "Print failures only: no progress, no written files, no notes."));
    const QCommandLineOption version(
        QStringLiteral("version"), QCoreApplication::translate("cli", "Show the version."));
    const QCommandLineOption listExtensions(QStringLiteral("list-extensions"),
        QCoreApplication::translate("cli",
            "Print the file name extensions that are converted, one per line in lower case, and exit."));
    // The one list serves both the parser and unknownOption(). An option declared above but left
    // out here would be refused as unknown.
    const QList<QCommandLineOption> options { help, version, listExtensions, ini, size, keep, noKeep, method,
        rate, prefix, suffix, format, quality, iconSizes, out, jobs, recursive, filesFrom, null, update, quiet };
    parser.addOptions(options);
    parser.addPositionalArgument(QStringLiteral("FILE"),
        QCoreApplication::translate("cli", "Picture files (and folders, with -r)."),
        QStringLiteral("FILE..."));

    ParsedOptions parsed;
    // Fills in the shared result and returns a copy of it, so a failed check can end the function
    // in one statement. Settings changed before the failure stay in that copy; callers go by
    // exitCode.
    const auto usage = [&parsed](const QString& message) {
        parsed.exitCode = 2;
        parsed.message = QStringLiteral("thumbrix-convert: ") + message
            + QCoreApplication::translate("cli", "\nTry 'thumbrix-convert --help'.");
        return parsed;
    };

    // Has to come before parse(), which would otherwise report the unknown option in its own
    // words.
    if (const auto unknown = unknownOption(arguments, options)) {
        const QString shown = cli::escapedControls(host::displayFileName(*unknown));
        // An argument such as "-x.jpg" may be a file that the shell put in for a wildcard. When
        // something of that name exists, the message tells how to pass it as a file; words
        // beginning with two dashes get the plain message.
        if (!unknown->startsWith(u"--")
            && host::pathKind(host::absolutePath(*unknown)) != host::PathKind::Missing)
            return usage(QCoreApplication::translate(
                "cli", "unknown option %1; for the file of that name write -- before it, or ./%1")
                             .arg(shown));
        return usage(QCoreApplication::translate("cli", "unknown option %1").arg(shown));
    }
    // parse() neither prints nor exits, unlike process(), so its errors take the same way out as
    // the others. What is left for it includes a missing value, or a value given to a flag, as in
    // "--quiet=1".
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        parsed.exitCode = 0;
        parsed.message = parser.helpText();
        return parsed;
    }
    if (parser.isSet(listExtensions)) {
        parsed.exitCode = 0;
        parsed.message = acceptedExtensions().join(u'\n');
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
    // The check is for a file named with --ini. The default path goes to loadSettingsFrom()
    // unchecked.
    if (parser.isSet(ini) && host::pathKind(iniPath) != host::PathKind::File)
        return usage(QCoreApplication::translate("cli", "the settings file %1 does not exist")
                         .arg(cli::escapedControls(host::displayFileName(iniPath))));
    // Loaded before any option is applied, so that the options win. An option that is not given
    // leaves the loaded value as it is.
    loadSettingsFrom(parsed.settings, iniPath, appFolder);
    Settings& s = parsed.settings;

    if (parser.isSet(size)) {
        static const QRegularExpression form(QStringLiteral("^(\\d+)[xX](\\d+)$"));
        const auto match = form.match(parser.value(size));
        // Without a match the captured text is empty and toInt() fails, so the one test for 0
        // below covers a wrong form, a zero side, a number too large for int and a side above the
        // limit.
        const auto side = [&match](int n) { // 0 for no side a picture may have
            bool ok = false;
            const int value = match.captured(n).toInt(&ok);
            return ok && value >= 1 && value <= picture::kMaxPictureSide ? value : 0;
        };
        const int width = side(1), height = side(2);
        if (width == 0 || height == 0)
            return usage(QCoreApplication::translate(
                "cli", "--size takes WIDTHxHEIGHT in pixels, such as 64x64, each from 1 to %1")
                             .arg(picture::kMaxPictureSide));
        s.width = width;
        s.height = height;
    }
    if (parser.isSet(keep) && parser.isSet(noKeep))
        return usage(
            QCoreApplication::translate("cli", "--keep-aspect and --no-keep-aspect exclude each other"));
    // In this setting 1 keeps the aspect ratio and 0 stretches, the reverse of what its name
    // suggests.
    if (parser.isSet(keep))
        s.stretch = 1;
    if (parser.isSet(noKeep))
        s.stretch = 0;
    if (parser.isSet(method)) {
        const QString m = parser.value(method);
        if (m.compare(u"plain", Qt::CaseInsensitive) == 0)
            s.commit = 0;
        else if (m.compare(u"average", Qt::CaseInsensitive) == 0)
            s.commit = 1;
        else
            return usage(QCoreApplication::translate("cli", "--method takes plain or average"));
    }
    if (parser.isSet(rate)) {
        // The dot is looked for separately, so "50.0" is refused whatever number parseIniInteger()
        // makes of it.
        const auto value = parseIniInteger(parser.value(rate));
        if (!value || *value < 0 || *value > 100 || parser.value(rate).contains(u'.'))
            return usage(QCoreApplication::translate("cli", "--rate takes a whole number from 0 to 100"));
        s.rate = *value;
    }
    // Tested with isSet() and not by the text, so "--prefix=" clears a prefix that the settings
    // file holds.
    if (parser.isSet(prefix))
        s.prefix = parser.value(prefix);
    if (parser.isSet(suffix))
        s.suffix = parser.value(suffix);
    if (parser.isSet(format)) {
        const QString word = parser.value(format).toLower();
        // The word is checked by turning the format found back into its name: "gif", taken for
        // bmp, comes back as "bmp" and is refused. "jpeg" is let through as a second spelling, and
        // the setting then receives the format's own name.
        const picture::OutputFormat named = picture::outputFormatNamed(word);
        // Any other word in a settings file means bmp; on the command line it is a mistake.
        if (word != picture::outputFormatName(named)
            && !(word == u"jpeg" && named == picture::OutputFormat::Jpeg))
            return usage(QCoreApplication::translate("cli", "--format takes bmp, png, jpg, webp or ico"));
        s.format = picture::outputFormatName(named);
    }
    if (parser.isSet(quality)) {
        const auto value = parseIniInteger(parser.value(quality));
        if (!value || *value < 1 || *value > 100 || parser.value(quality).contains(u'.'))
            return usage(QCoreApplication::translate("cli", "--quality takes a whole number from 1 to 100"));
        s.quality = *value;
    }
    if (parser.isSet(iconSizes)) {
        bool allTaken = false;
        const std::vector<int> sides = iconSizesIn(parser.value(iconSizes), &allTaken);
        if (!allTaken)
            return usage(QCoreApplication::translate(
                "cli", "--icon-sizes takes whole numbers from 1 to %1, such as 16,32,48,256")
                             .arg(kLargestIconSide));
        // The setting is text, so the list is written anew from the numbers that were read, joined
        // by commas without blanks.
        QStringList words;
        for (const int side : sides)
            words << QString::number(side);
        s.iconSizes = words.join(u',');
    }
    // Whether from the settings file or the options: refused before anything is looked at or made.
    if (const auto refused = refusedNameParts(s)) {
        if (parser.isSet(prefix) || parser.isSet(suffix))
            return usage(*refused);
        // No option can mend it: the file is where the user looks.
        parsed.exitCode = 2;
        parsed.message = QStringLiteral("thumbrix-convert: ")
            + QCoreApplication::translate("cli", "%1 (in the settings file %2)")
                  .arg(*refused, cli::escapedControls(host::displayFileName(iniPath)));
        return parsed;
    }
    if (parser.isSet(out)) {
        QString folder = host::absolutePath(parser.value(out));
        // The output name adds one separator behind the folder.
        while (folder.endsWith(host::kPathSeparator))
            folder.chop(1);
        // These two settings could also come from the ini file and would then send every output
        // into one folder. The mirror flag marks a folder given by --out, below which walked
        // subfolders are laid out again.
        s.sameFolder = 1;
        s.folderName = folder;
        parsed.mirror = true;
    }

    // The default when --jobs is absent; Qt gives 1 if it cannot tell the number of cores.
    parsed.jobs = QThread::idealThreadCount();
    if (parser.isSet(jobs)) {
        bool ok = false;
        parsed.jobs = parser.value(jobs).toInt(&ok);
        if (!ok || parsed.jobs < 1 || parsed.jobs > 1024)
            return usage(QCoreApplication::translate("cli", "--jobs takes a whole number from 1 to 1024"));
    }

    parsed.recursive = parser.isSet(recursive);
    parsed.update = parser.isSet(update);
    parsed.quiet = parser.isSet(quiet);
    // values() collects every --files-from in the order given, whereas value(), used for the other
    // options, takes the last one when an option is repeated.
    parsed.fileLists = parser.values(filesFrom);
    // Reading the first list uses up standard input, so a second "-" would find nothing left.
    if (parsed.fileLists.count(QStringLiteral("-")) > 1)
        return usage(
            QCoreApplication::translate("cli", "standard input can be read as one --files-from list only"));
    if (parser.isSet(null) && parsed.fileLists.isEmpty())
        return usage(QCoreApplication::translate("cli", "--null is for the lists of --files-from"));
    // File names may contain line breaks but never a NUL, so this separator can delimit any path.
    if (parser.isSet(null))
        parsed.listSeparator = '\0';

    parsed.files = parser.positionalArguments();
    // One --files-from is enough to go on, even if its list later proves empty, since lists are
    // not read here. Whether the named paths exist is not checked either.
    if (parsed.files.isEmpty() && parsed.fileLists.isEmpty())
        return usage(QCoreApplication::translate("cli", "no files given"));
    return parsed;
}

} // namespace thumbrix
