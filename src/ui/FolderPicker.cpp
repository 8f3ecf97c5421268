#include "FolderPicker.h"

#include "FolderTreeModel.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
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
    // The column as wide as the names need: a deep name scrolls into view instead of being cut.
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    prompt_->setWordWrap(true);
    setSizeGripEnabled(true); // it can be widened, and shows that it can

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
    resize(360, 400);
}

void FolderPicker::selectFolder(const QString& path)
{
    const QModelIndex index = path.isEmpty() ? QModelIndex() : model_->index(path);
    if (!index.isValid())
        return;
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    widenFor(index);
}

void FolderPicker::widenFor(const QModelIndex& index)
{
    // The folder's name whole at its depth below the root, as far as most of the screen allows.
    int depth = tree_->rootIsDecorated() ? 1 : 0;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        ++depth;
    const QMargins margins = layout()->contentsMargins();
    const int wanted = tree_->indentation() * depth + tree_->sizeHintForIndex(index).width()
        + 2 * tree_->fontMetrics().averageCharWidth() + 2 * tree_->frameWidth()
        + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree_) + margins.left() + margins.right();
    const QScreen* screen = this->screen();
    const int widest = screen ? screen->availableGeometry().width() * 2 / 3 : wanted;
    if (wanted > width())
        resize(std::min(wanted, widest), height());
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
