#include "ConvertPlan.h"

#include "FolderWalk.h"
#include "convert/OutputName.h"
#include "convert/SourcePath.h"
#include "host/FileName.h"
#include "host/FileSystem.h"
#include "host/FolderTree.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace thumbrix::cli {

namespace {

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
    // A link at the output's name is no output: the conversion replaces it.
    const auto output = host::regularFileModificationTime(item.output);
    const auto source = host::modificationTime(item.source);
    // Equal times convert again: the source may have changed within the clock's tick.
    return output && source && *output > *source;
}

// A resolved path's folder, with its separator, and its name.
QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(host::kPathSeparator) + 1);
}
QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(host::kPathSeparator) + 1);
}

// What every output name of the run begins and ends with, when its name parts read no clock: a
// file whose name lacks them is no output of this run, wherever it is.
struct NameFrame {
    QString before, after;
};
std::optional<NameFrame> nameFrame(Settings settings)
{
    settings.sameFolder = 0;
    const QChar marker(1); // as the base name: no name part holds it
    const auto named = [&](const QDateTime& time) {
        return outputPathFor(QStringLiteral("/") + marker + QStringLiteral(".bmp"), settings,
            [time] { return time; }, u'/')
            .value_or(QString())
            .mid(1);
    };
    const QString name = named(QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    const qsizetype at = name.indexOf(marker);
    if (at < 0 || name != named(QDateTime(QDate(2012, 12, 12), QTime(13, 13, 13)))
        || name.contains(u'/') || name.contains(host::kPathSeparator))
        return std::nullopt;
    return NameFrame { name.left(at), name.mid(at + 1) };
}

// An item named, waiting until nothing later can change what becomes of it.
struct Pending {
    std::size_t index; // in the order of naming
    BatchItem item;
    std::optional<QString> outputFolder; // below --out, made when missing; shared by a folder's files
    bool mayBeAnOutput; // a walked file whose name another file of the run may write
};

class Planner {
public:
    Planner(const PlanRequest& request, const PlanOutput& output, const host::Clock& clock)
        : request_(request)
        , output_(output)
        , clock_(clock)
        , named_(request.settings)
        , frame_(nameFrame(request.settings))
    {
        if (request.mirror)
            outFolder_ = request.settings.folderName;
        else if (request.settings.sameFolder == 1)
            everyOutputIn_ = folderOf(
                resolver_.resolvedFolderPath(request.settings.folderName + host::kPathSeparator + u'x'));
    }

    std::size_t run()
    {
        const PathList& paths = request_.paths;
        for (argument_ = 0; argument_ < paths.size(); ++argument_) {
            const QString path = paths.at(argument_);
            const host::PathKind kind = kindOf(argument_);
            if (laterKnown_ && argument_ >= laterFrom_)
                countLater(argument_, kind, -1); // no longer later: being planned
            if (kind != host::PathKind::Folder) {
                candidate(path, false, outFolder_);
                settle();
                continue;
            }
            if (!request_.recursive) {
                output_.passedOver(host::displayFileName(path) + QStringLiteral(": ") + aFolder(), isNamed());
                continue;
            }
            walk(path);
        }
        atEnd_ = true;
        settle();
        return upToDate_;
    }

private:
    void walk(const QString& root)
    {
        inWalk_ = true;
        // The files of one folder share the text of its mirrored folder.
        QString relative;
        std::optional<QString> mirrored = outFolder_;
        walkFolder(
            root,
            [&](const WalkedFile& file) {
                if (outFolder_ && file.relativeFolder != relative) {
                    relative = file.relativeFolder;
                    mirrored = relative.isEmpty() ? *outFolder_ : *outFolder_ + u'/' + relative;
                }
                candidate(file.path, true, mirrored);
                if (request_.onFound)
                    request_.onFound(candidates_);
                settle();
            },
            [&](const QString& folder, const QString& reason) {
                output_.failure(host::displayFileName(folder) + QStringLiteral(": ") + reason);
            });
        inWalk_ = false;
        settle();
    }

    void candidate(const QString& source, bool walked, const std::optional<QString>& outputFolder)
    {
        ++candidates_;
        if (outputFolder && *outputFolder != named_.folderName)
            named_.folderName = *outputFolder;
        const auto output = outputPathFor(source, named_, clock_, host::kPathSeparator);
        if (!output) {
            // Inside a walk, other files are passed over as a drop passes them over.
            if (!walked)
                output_.passedOver(
                    host::displayFileName(source) + QStringLiteral(": ") + notAPicture(), isNamed());
            return;
        }
        QString outputPath = *output;
        outputPath.squeeze(); // made by appending: held for the whole run, so without the room to grow
        // Outputs are known by their resolved folders, so that spellings through links meet.
        if (request_.recursive) {
            const QString resolved = resolver_.resolvedFolderPath(outputPath);
            outputNames_[folderOf(resolved)].insert(nameOf(resolved));
        }
        Pending item { index_++, { source, outputPath }, outputFolder, false };
        if (request_.update)
            countFirstStage(item.item, +1);
        if (walked && outputPath != source) {
            const QString name = nameOf(source);
            item.mayBeAnOutput = !frame_
                || (name.size() >= frame_->before.size() + frame_->after.size() && name.startsWith(frame_->before)
                    && name.endsWith(frame_->after));
        }
        first_.push_back(std::move(item));
    }

    // Hands on, in order, the items that nothing later can change: first whether a walked file is
    // another's output (then it is no source), then, with `update`, whether its output is made
    // again and from which of its sources.
    void settle()
    {
        if (request_.wholeFirst && !atEnd_)
            return;
        while (!first_.empty()) {
            Pending& item = first_.front();
            bool passedOver = false;
            if (item.mayBeAnOutput) {
                const QString resolved = resolver_.resolvedFolderPath(item.item.source);
                const QString folder = folderOf(resolved);
                if (laterMayWriteInto(folder))
                    break;
                const auto names = outputNames_.constFind(folder);
                passedOver = names != outputNames_.cend() && names->contains(nameOf(resolved));
            }
            if (request_.update) {
                countFirstStage(item.item, -1);
                if (!passedOver) {
                    // The times are read before any file in the folders of this item is written.
                    OutputUpdate& update = updateOf(resolver_.resolvedFolderPath(item.item.output));
                    update.lastWriter = item.index;
                    update.stale = update.stale || !isUpToDate(item.item);
                    ++update.writers;
                    second_.push_back(
                        { item.index, waitingPaths_.size(), std::move(item.outputFolder) });
                    waitingPaths_ << item.item.source << item.item.output;
                }
            } else if (!passedOver) {
                keep(item);
            }
            first_.pop_front();
        }
        while (!second_.empty()) {
            Waiting& waiting = second_.front();
            Pending item { waiting.index,
                { waitingPaths_.at(waiting.paths), waitingPaths_.at(waiting.paths + 1) },
                std::move(waiting.outputFolder), false };
            const QString resolved = resolver_.resolvedFolderPath(item.item.output);
            const QString folder = folderOf(resolved);
            // Every writer of the output is known once none can come later, and all have been
            // told apart from the outputs that are no sources.
            if (laterMayWriteInto(folder) || inFirstStage_.value(folder) > 0) {
                waiting.outputFolder = std::move(item.outputFolder);
                break;
            }
            OutputUpdate& update = updateOf(resolved);
            const bool makeAgain = update.stale && update.lastWriter == item.index;
            if (!update.stale)
                ++upToDate_;
            if (--update.writers == 0)
                update = {};
            if (makeAgain) // else a later source writes the output, or it is up to date
                keep(item);
            second_.pop_front();
        }
        if (second_.empty() && !waitingPaths_.empty()) {
            waitingPaths_ = {};
            updates_ = {};
        }
    }

    // With `update`: the record of the output at the resolved path, of every item waiting for
    // all of its writers. The path is held as a folder of the tree: one number for each path.
    struct OutputUpdate;
    OutputUpdate& updateOf(const QString& resolvedOutput)
    {
        return updates_[host::fileNameToBytes(resolvedOutput) + char(host::kPathSeparator.unicode())];
    }

    // With `update`: the items in the first stage by the folders they write into and read from,
    // whose files no item of the second stage may write before their times are read.
    void countFirstStage(const BatchItem& item, int step)
    {
        const QString outputFolder = folderOf(resolver_.resolvedFolderPath(item.output));
        const QString sourceFolder = folderOf(resolver_.resolvedFolderPath(item.source));
        const auto count = [&](const QString& folder) {
            // A folder's count is let go at zero: a list may name a million folders in turn.
            std::size_t& items = inFirstStage_[folder];
            items += std::size_t(step);
            if (items == 0)
                inFirstStage_.remove(folder);
        };
        count(outputFolder);
        if (sourceFolder != outputFolder)
            count(sourceFolder);
    }

    void keep(Pending& item)
    {
        if (item.outputFolder) {
            auto [made, isNew] = madeFolders_.try_emplace(*item.outputFolder);
            if (isNew) {
                made->second = host::makeFolders(*item.outputFolder);
                if (made->second)
                    output_.failure(host::displayFileName(*item.outputFolder)
                        + QCoreApplication::translate("cli", ": the folder cannot be made (%1)").arg(*made->second));
            }
            if (made->second)
                return;
        }
        output_.item(std::move(item.item));
    }

    // Whether a file not named yet may write into, or with `update` read from, the resolved folder.
    bool laterMayWriteInto(const QString& folder)
    {
        if (atEnd_)
            return false;
        if (everyOutputIn_)
            return folder == *everyOutputIn_; // and a file read from elsewhere is no output
        if (inWalk_)
            return true; // a walk goes on wherever its links lead
        knowLater();
        if (laterWalks_ > 0)
            return true;
        const std::size_t* later = laterFolders_.find(host::fileNameToBytes(folder));
        return later && *later > 0;
    }

    // How many of the arguments still to come write into the resolved folder (with `update`, or
    // read from it).
    std::size_t& laterInto(const QString& folder) { return laterFolders_[host::fileNameToBytes(folder)]; }

    // The arguments after the one being planned, looked at once when first needed: the folders
    // that their files write into (and with `update` read from), and how many are walked.
    void knowLater()
    {
        if (laterKnown_)
            return;
        laterKnown_ = true;
        laterFrom_ = argument_ + 1;
        for (std::size_t i = laterFrom_; i < request_.paths.size(); ++i) {
            kinds_.push_back(host::pathKind(request_.paths.at(i)));
            countLater(i, kinds_.back(), +1);
        }
    }

    void countLater(std::size_t i, host::PathKind kind, int step)
    {
        if (kind == host::PathKind::Folder) {
            if (request_.recursive)
                laterWalks_ += std::size_t(step);
            return;
        }
        const QString path = request_.paths.at(i);
        const QString sourceFolder = folderOf(resolver_.resolvedFolderPath(path));
        const QString outputFolder = request_.settings.sameFolder == 1
            ? folderOf(resolver_.resolvedFolderPath(request_.settings.folderName + host::kPathSeparator + u'x'))
            : sourceFolder;
        laterInto(outputFolder) += std::size_t(step);
        if (request_.update && sourceFolder != outputFolder)
            laterInto(sourceFolder) += std::size_t(step);
    }

    // Whether the path being planned was named on the command line itself, not read from a list.
    bool isNamed() const { return argument_ < request_.named; }

    // The same look for every argument: taken once the later ones have been looked at.
    host::PathKind kindOf(std::size_t i) const
    {
        if (laterKnown_ && i >= laterFrom_)
            return kinds_[i - laterFrom_];
        return host::pathKind(request_.paths.at(i));
    }

    struct OutputUpdate {
        std::size_t lastWriter = 0;
        bool stale = false;
        std::size_t writers = 0; // still waiting in the second stage
    };

    const PlanRequest& request_;
    const PlanOutput& output_;
    const host::Clock& clock_;
    Settings named_; // the settings of the item being named: its output folder is set in it
    const std::optional<NameFrame> frame_;
    std::optional<QString> outFolder_; // --out
    std::optional<QString> everyOutputIn_; // resolved, when every output goes into one folder
    host::PathResolver resolver_;

    std::size_t argument_ = 0;
    bool inWalk_ = false;
    bool atEnd_ = false;
    std::size_t candidates_ = 0;
    std::size_t index_ = 0;
    std::size_t upToDate_ = 0;

    std::deque<Pending> first_; // waiting to be told apart from the outputs
    // With `update`, an item waiting for every writer of its output: with every output in one
    // folder, each item of a list waits for its end, so their paths are held as bytes.
    struct Waiting {
        std::size_t index;
        std::size_t paths; // its source in waitingPaths_, and its output after it
        std::optional<QString> outputFolder;
    };
    std::deque<Waiting> second_;
    PathList waitingPaths_;
    QHash<QString, QSet<QString>> outputNames_; // by resolved folder: of every item named so far
    QHash<QString, std::size_t> inFirstStage_; // with `update`: see countFirstStage
    // By resolved output, each taken for a folder: with every output in one folder, a million of them wait.
    host::ByFolder<OutputUpdate> updates_;
    std::map<QString, std::optional<QString>> madeFolders_; // folder -> the reason it could not be made

    bool laterKnown_ = false;
    std::size_t laterFrom_ = 0;
    std::vector<host::PathKind> kinds_; // of the arguments from laterFrom_ on
    host::ByFolder<std::size_t> laterFolders_; // a list may name a million folders of 4 KB
    std::size_t laterWalks_ = 0;
};

} // namespace

std::size_t planConversion(const PlanRequest& request, const PlanOutput& output, const host::Clock& clock)
{
    return Planner(request, output, clock).run();
}

} // namespace thumbrix::cli
