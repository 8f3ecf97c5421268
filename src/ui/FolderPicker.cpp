#include "FolderPicker.h"

#include "FolderTreeModel.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace thumbrix::ui {

FolderPicker::FolderPicker(QWidget* owner, const QString& prompt)
    : QDialog(owner)
    , model_(new FolderTreeModel(this))
    , prompt_(new QLabel(prompt, this))
    , tree_(new QTreeView(this))
{
    setWindowTitle(tr("Browse for Folder")); // the toolkit's own title, as the caption may leave it
    tree_->setModel(model_);
    tree_->header()->hide();
    prompt_->setWordWrap(true);

    // Rows that arrive above the selection (a folder opened above it) push it down, so it is
    // brought back into view until the user moves in the tree.
    connect(model_, &QAbstractItemModel::rowsInserted, this, &FolderPicker::keepSelectionInView);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &FolderPicker::keepSelectionInView);
    tree_->installEventFilter(this);
    tree_->viewport()->installEventFilter(this);
    connect(tree_->verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { following_ = false; });
    connect(tree_->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { following_ = false; });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(tree_, 1);
    layout->addWidget(buttons);
    resize(320, 360);
}

void FolderPicker::selectFolder(const QString& path)
{
    const QModelIndex index = path.isEmpty() ? QModelIndex() : model_->index(path);
    if (!index.isValid())
        return;
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void FolderPicker::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only now does the tree know its height.
    QTimer::singleShot(0, this, &FolderPicker::keepSelectionInView);
}

bool FolderPicker::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        following_ = false;
        break;
    default:
        break;
    }
    return false;
}

void FolderPicker::keepSelectionInView()
{
    const QModelIndex current = tree_->currentIndex();
    if (following_ && current.isValid())
        tree_->scrollTo(current, QAbstractItemView::PositionAtCenter);
}

QString FolderPicker::selectedFolder() const
{
    const QModelIndex index = tree_->currentIndex();
    return index.isValid() ? QDir::toNativeSeparators(model_->filePath(index)) : QString();
}

QString FolderPicker::getFolder(
    QWidget* owner, const QString& prompt, const QString& initialFolder, const QString& caption)
{
    const auto dialog = std::make_unique<FolderPicker>(owner, prompt);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->selectFolder(initialFolder);
    if (!caption.isEmpty())
        dialog->setWindowTitle(caption);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFolder();
}

} // namespace thumbrix::ui
