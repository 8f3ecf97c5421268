#include "ConvertPlan.h"

#include "FolderWalk.h"
#include "convert/OutputName.h"
#include "host/FileName.h"
#include "host/FileSystem.h"

#include <QCoreApplication>

#include <map>
#include <optional>
#include <set>

namespace thumbrix::cli {

namespace {

struct Candidate {
    QString source;
    bool walked = false;
    std::optional<QString> outputFolder; ///< below --out, made when missing
};

// Translated when said, not at start-up, before the translations are loaded.
QString notAPicture()
{
    return QCoreApplication::translate("cli", "passed over: not a .bmp, .ico, .jpg or .jpeg file");
}

QString aFolder()
{
    return QCoreApplication::translate("cli", "passed over: a folder (--recursive converts the pictures in it)");
}

bool isUpToDate(const BatchItem& item)
{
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
        walkFolder(
            path,
            [&](const WalkedFile& file) {
                std::optional<QString> folder = outFolder;
                if (folder && !file.relativeFolder.isEmpty())
                    *folder += u'/' + file.relativeFolder;
                candidates.push_back({ file.path, true, folder });
            },
            [&](const QString& folder, const QString& reason) {
                plan.failures << host::displayFileName(folder) + QStringLiteral(": ") + reason;
            });
    }

    std::vector<std::pair<const Candidate*, BatchItem>> named;
    std::set<QString> outputs; // resolved, so that spellings through links meet
    for (const Candidate& candidate : candidates) {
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
        outputs.insert(host::resolvedFolderPath(*output));
        named.push_back({ &candidate, { candidate.source, *output } });
    }

    std::map<QString, std::optional<QString>> madeFolders; // folder -> the reason it could not be made
    for (auto& [candidate, item] : named) {
        if (candidate->walked && item.output != item.source
            && outputs.count(host::resolvedFolderPath(item.source)))
            continue;
        if (request.update && isUpToDate(item)) {
            ++plan.upToDate;
            continue;
        }
        if (candidate->outputFolder) {
            auto [made, isNew] = madeFolders.try_emplace(*candidate->outputFolder);
            if (isNew) {
                made->second = host::makeFolders(*candidate->outputFolder);
                if (made->second)
                    plan.failures << host::displayFileName(*candidate->outputFolder)
                            + QCoreApplication::translate("cli", ": the folder cannot be made (%1)").arg(*made->second);
            }
            if (made->second)
                continue;
        }
        plan.items.push_back(std::move(item));
    }
    return plan;
}

} // namespace thumbrix::cli
