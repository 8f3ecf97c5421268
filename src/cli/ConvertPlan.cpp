#include "ConvertPlan.h"

#include "FolderWalk.h"
#include "convert/OutputName.h"
#include "convert/SourcePath.h"
#include "host/FileName.h"
#include "host/FileSystem.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

namespace thumbrix::cli {

namespace {

struct Candidate {
    QString source;
    bool walked = false;
    std::optional<QString> outputFolder; ///< below --out, made when missing
};

// "passed over: not a .bmp, .jpg, ... or .avif file", from the one list of extensions taken.
QString notAPicture()
{
    QStringList dotted;
    for (const QString& extension : acceptedExtensions())
        dotted << QStringLiteral(".") + extension;
    const QString last = dotted.takeLast();
    return QCoreApplication::translate("cli", "passed over: not a %1 or %2 file")
        .arg(dotted.join(QStringLiteral(", ")), last);
}

// Translated when said, not at start-up, before the translations are loaded.
QString aFolder()
{
    return QCoreApplication::translate(
        "cli", "passed over: a folder (--recursive converts the pictures in it)");
}

bool isUpToDate(const BatchItem& item)
{
    // The system would read such a name cut at the NUL, as another file: the conversion refuses it.
    if (item.source.contains(QChar(u'\0')) || item.output.contains(QChar(u'\0')))
        return false;
    const auto output = host::modificationTime(item.output);
    const auto source = host::modificationTime(item.source);
    // Equal times convert again: the source may have changed within the clock's tick.
    return output && source && *output > *source;
}

} // namespace

Plan planConversion(const PlanRequest& request, const host::Clock& clock)
{
    Plan plan;
    std::vector<Candidate> candidates;
    std::optional<QString> outFolder;
    if (request.mirror)
        outFolder = request.settings.FolderName;
    for (const QString& path : request.paths) {
        if (host::pathKind(path) != host::PathKind::Folder) {
            candidates.push_back({ path, false, outFolder });
            continue;
        }
        if (!request.recursive) {
            plan.passedOver << host::displayFileName(path) + QStringLiteral(": ") + aFolder();
            continue;
        }
        // The files of one folder share the text of its mirrored folder.
        QString relative;
        std::optional<QString> mirrored = outFolder;
        walkFolder(
            path,
            [&](const WalkedFile& file) {
                if (outFolder && file.relativeFolder != relative) {
                    relative = file.relativeFolder;
                    mirrored = relative.isEmpty() ? *outFolder : *outFolder + u'/' + relative;
                }
                candidates.push_back({ file.path, true, mirrored });
                if (request.onFound)
                    request.onFound(candidates.size());
            },
            [&](const QString& folder, const QString& reason) {
                plan.failures << host::displayFileName(folder) + QStringLiteral(": ") + reason;
            });
    }

    // The items are named in place, each with the candidate it came from, and then sifted.
    std::vector<BatchItem>& named = plan.items;
    std::vector<std::uint32_t> from;
    named.reserve(candidates.size());
    from.reserve(candidates.size());
    std::vector<QString> outputs; // resolved, so that spellings through links meet; sorted below
    host::PathResolver resolver;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const Candidate& candidate = candidates[c];
        Settings settings = request.settings;
        if (candidate.outputFolder)
            settings.FolderName = *candidate.outputFolder;
        const auto output = outputPathFor(candidate.source, settings, clock, host::kPathSeparator);
        if (!output) {
            // Inside a walk, other files are passed over as a drop passes them over.
            if (!candidate.walked)
                plan.passedOver << host::displayFileName(candidate.source) + QStringLiteral(": ")
                        + notAPicture();
            continue;
        }
        QString outputPath = *output;
        outputPath.squeeze(); // made by appending: held for the whole run, so without the room to grow
        outputs.push_back(resolver.resolvedFolderPath(outputPath));
        named.push_back({ candidate.source, outputPath });
        from.push_back(std::uint32_t(c));
    }

    std::sort(outputs.begin(), outputs.end());
    // A walk passes over the outputs of this same run: a second run converts the sources, not the
    // first run's outputs.
    std::vector<bool> passedOver(named.size(), false);
    for (std::size_t k = 0; k < named.size(); ++k)
        passedOver[k] = candidates[from[k]].walked && named[k].output != named[k].source
            && std::binary_search(outputs.begin(), outputs.end(), resolver.resolvedFolderPath(named[k].source));

    // With `update`, an output is made again when any of the sources that write it is newer than
    // it, and then from the last of them only: the one whose picture a full run leaves in it.
    struct OutputUpdate {
        std::size_t lastWriter = 0;
        bool stale = false;
    };
    std::map<QString, OutputUpdate> updates; // by resolved output
    if (request.update) {
        for (std::size_t k = 0; k < named.size(); ++k) {
            if (passedOver[k])
                continue;
            OutputUpdate& update = updates[resolver.resolvedFolderPath(named[k].output)];
            update.lastWriter = k;
            update.stale = update.stale || !isUpToDate(named[k]);
        }
    }

    std::map<QString, std::optional<QString>> madeFolders; // folder -> the reason it could not be made
    std::size_t kept = 0;
    for (std::size_t k = 0; k < named.size(); ++k) {
        const Candidate* candidate = &candidates[from[k]];
        BatchItem& item = named[k];
        if (passedOver[k])
            continue;
        if (request.update) {
            const OutputUpdate& update = updates[resolver.resolvedFolderPath(item.output)];
            if (!update.stale) {
                ++plan.upToDate;
                continue;
            }
            if (update.lastWriter != k)
                continue; // a later source writes the output
        }
        if (candidate->outputFolder) {
            auto [made, isNew] = madeFolders.try_emplace(*candidate->outputFolder);
            if (isNew) {
                made->second = host::makeFolders(*candidate->outputFolder);
                if (made->second)
                    plan.failures << host::displayFileName(*candidate->outputFolder)
                            + QCoreApplication::translate("cli", ": the folder cannot be made (%1)")
                                  .arg(*made->second);
            }
            if (made->second)
                continue;
        }
        if (kept != k)
            named[kept] = std::move(item);
        ++kept;
    }
    named.resize(kept);
    return plan;
}

} // namespace thumbrix::cli
