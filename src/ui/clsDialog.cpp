#include "clsDialog.h"

#include "host/FileName.h"
#include "host/FileSystem.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace thumbrix::ui {

namespace {

// The file that the dialog means by `path`, which Qt finds no file by: the one name in its folder
// that Qt reads as that path's name. Empty when there is none, or more than one to choose from.
QString fileByItsOwnName(const QString& path)
{
    const QFileInfo info(path);
    QString found;
    for (const QString& name : host::listFolder(info.path()).names) {
        if (QFile::decodeName(host::fileNameToBytes(name)) != info.fileName())
            continue;
        if (!found.isEmpty())
            return {};
        found = QDir(info.path()).filePath(name);
    }
    return found;
}

} // namespace

void FileOpenDialog::accept()
{
    chosen_.clear();
    const QStringList selected = selectedFiles();
    QStringList chosen;
    for (const QString& path : selected)
        chosen << (QFileInfo::exists(path) ? path : fileByItsOwnName(path));
    const bool ownNames = chosen != selected
        && std::all_of(chosen.begin(), chosen.end(),
            [](const QString& p) { return host::pathKind(p) == host::PathKind::File; });
    if (!ownNames || (fileMode() != ExistingFile && fileMode() != ExistingFiles)) {
        QFileDialog::accept(); // Qt's own way: it says which file is not there, or opens a folder
        return;
    }
    chosen_ = chosen;
    QDialog::accept();
}

QStringList FileOpenDialog::chosenFiles() const
{
    return chosen_.isEmpty() ? selectedFiles() : chosen_;
}

QStringList qtNameFilters(const QString& filterPattern)
{
    const QStringList parts = filterPattern.split(QChar(u'\0'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns << (pattern.trimmed() == u"*.*" ? QStringLiteral("*") : pattern.trimmed());
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' '));
    }
    return filters;
}

std::unique_ptr<FileOpenDialog> clsDialog::makeDialog(QWidget* owner, QFileDialog::FileMode mode) const
{
    auto dialog = std::make_unique<FileOpenDialog>(owner, SelectTitle, DefaultFolder);
    // Qt's own dialog: the same on every platform, and its filters ignore letter case.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(mode);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(qtNameFilters(FilterPattern));
    dialog->setWindowModality(Qt::ApplicationModal);
    return dialog;
}

QString clsDialog::FileName(QWidget* owner) const
{
    const auto dialog = makeDialog(owner);
    if (dialog->exec() != QDialog::Accepted || dialog->chosenFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog->chosenFiles().constFirst());
}

QStringList clsDialog::FileNames(QWidget* owner) const
{
    const auto dialog = makeDialog(owner, QFileDialog::ExistingFiles);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    QStringList paths;
    for (const QString& path : dialog->chosenFiles())
        paths << QDir::toNativeSeparators(path);
    return paths;
}

} // namespace thumbrix::ui
