/*
 * Runs a modal folder chooser. BrowseForFolder puts the initial folder and caption into two
 * globals, which BrowseCallback reads back to set up the new dialog, so they must be filled before
 * that call. The tree's current index carries the choice: selectFolder sets it and selectedFolder
 * turns it into a path.
 */
#include "BrowseForFolder.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace thumbrix::ui {

QString BrowseInitialFolder;
QString BrowseCaption;

FolderBrowser::FolderBrowser(QWidget* owner, const QString& prompt)
    : QDialog(owner)
    , model_(new QFileSystemModel(this))
    , prompt_(new QLabel(prompt, this))
    , tree_(new QTreeView(this))
{
    setWindowTitle(QStringLiteral("Browse for Folder"));
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QDir::rootPath());
    tree_->setModel(model_);
    // Leaves only column 0, the folder's name; the columns come from the model, so it is set
    // first.
    for (int column = 1; column < model_->columnCount(); ++column)
        tree_->hideColumn(column);
    tree_->header()->hide();
    prompt_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(tree_, 1);
    layout->addWidget(buttons);
    resize(320, 360);
}

void FolderBrowser::selectFolder(const QString& path)
{
    // Qt paths use '/', so native separators are converted for the lookup. An invalid index leaves
    // the current selection alone.
    const QModelIndex index
        = path.isEmpty() ? QModelIndex() : model_->index(QDir::fromNativeSeparators(path));
    if (!index.isValid())
        return;
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
}

QString FolderBrowser::selectedFolder() const
{
    const QModelIndex index = tree_->currentIndex();
    return index.isValid() ? QDir::toNativeSeparators(model_->filePath(index)) : QString();
}

std::int32_t BrowseCallback(FolderBrowser* dialog, int message)
{
    if (message == BFFM_INITIALIZED) {
        dialog->selectFolder(BrowseInitialFolder); // handed over whether or not it exists
        if (!BrowseCaption.isEmpty())
            dialog->setWindowTitle(BrowseCaption);
    }
    return 0;
}

QString BrowseForFolder(
    QWidget* owner, const QString& title, const QString& initialFolder, std::int32_t, const QString& caption)
{
    BrowseInitialFolder = initialFolder;
    BrowseCaption = caption;
    const auto dialog = std::make_unique<FolderBrowser>(owner, title);
    dialog->setWindowModality(Qt::ApplicationModal);
    // exec() blocks until the dialog closes, so the selection and caption go in before it.
    BrowseCallback(dialog.get(), BFFM_INITIALIZED);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    // OK with nothing selected also gives an empty string, just as Cancel does.
    return dialog->selectedFolder();
}

} // namespace thumbrix::ui
