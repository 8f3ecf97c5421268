#include "OutputName.h"

#include "OutputChoice.h"
#include "SourcePath.h"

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
    if (!pieces || !isAcceptedExtension(pieces->extension))
        return std::nullopt;

    // The separator is added even when FolderName ends in one already.
    const QString folder = settings.sameFolder == 1 ? settings.folderName + separator : pieces->folder;
    return folder + prefix + pieces->baseName + suffix + picture::outputExtension(outputFormatOf(settings));
}

} // namespace thumbrix
