/*
 * Builds the path a conversion writes to and tells beforehand why a prefix or suffix could not be
 * part of a file name. The path function does not call that check itself, so a separator in a name
 * part would go into the path as it is.
 */
#include "OutputName.h"

#include "OutputChoice.h"
#include "SourcePath.h"
#include "host/PathSeparator.h"

#include <QCoreApplication>

namespace thumbrix {

std::optional<QString> outputPathFor(
    const QString& sourcePath, const Settings& settings, const host::Clock& clock, QChar separator)
{
    const NameContext context { clock, settings.width, settings.height };
    bool joined = false;
    QString prefix = expandNamePart(settings.prefix, context, joined);
    if (joined)
        prefix += u'_';
    QString suffix = expandNamePart(settings.suffix, context, joined);
    if (joined)
        suffix.prepend(u'_');

    const auto pieces = splitSourcePath(sourcePath, separator);
    // The test for missing pieces has to come first, since the extension is read through them.
    if (!pieces || !isAcceptedExtension(pieces->extension))
        return std::nullopt;

    // The separator is added even when FolderName ends in one already.
    const QString folder = settings.sameFolder == 1 ? settings.folderName + separator : pieces->folder;
    // Only the FolderName branch adds a separator, so the source's folder has to come with its
    // own. With folder "/out", separator "/", expanded parts "a_" and "_b", base name "cat" and
    // PNG, this gives "/out/a_cat_b.png".
    return folder + prefix + pieces->baseName + suffix + picture::outputExtension(outputFormatOf(settings));
}

std::optional<QString> refusedNameParts(const Settings& settings)
{
    // A NUL would end the name there; a separator would make what goes before it a folder (a
    // prefix "../" writes into the folder above the source's).
    const auto refused = [](const QString& part, const char* nulText,
                             const char* separatorText) -> std::optional<QString> {
        if (part.contains(QChar(u'\0')))
            return QCoreApplication::translate("convert", nulText);
        // Where the system's separator is "/" too, the second round only repeats the first. Both
        // arguments go to one arg call, so a "%2" typed in the part itself is not replaced.
        for (const QChar separator : { QChar(u'/'), host::kPathSeparator })
            if (part.contains(separator))
                return QCoreApplication::translate("convert", separatorText).arg(part, QString(separator));
        return std::nullopt;
    };
    // The raw settings are judged, before any token is expanded, and a refused prefix hides a
    // refused suffix.
    if (auto refusal = refused(settings.prefix,
            QT_TRANSLATE_NOOP("convert", "the prefix holds a NUL character, which no file name may hold"),
            QT_TRANSLATE_NOOP("convert",
                "the prefix \"%1\" holds the folder separator \"%2\": a prefix is part of the file's name and "
                "names no folder")))
        return refusal;
    return refused(settings.suffix,
        QT_TRANSLATE_NOOP("convert", "the suffix holds a NUL character, which no file name may hold"),
        QT_TRANSLATE_NOOP("convert",
            "the suffix \"%1\" holds the folder separator \"%2\": a suffix is part of the file's name and "
            "names no folder"));
}

} // namespace thumbrix
