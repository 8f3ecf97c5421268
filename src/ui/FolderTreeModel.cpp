/*
 * Serves the folder tree to a view from nodes that are filled in on demand. The constructor
 * creates the roots; a folder's children are read by list(), either when the view calls fetchMore
 * or when index(path) walks down to a folder. Each model index carries a pointer to its node, and
 * nodeOf and indexOf convert between the two, with the hidden top_ node standing for the invalid
 * index. Nodes are added but not removed while the model lives, so those pointers stay good.
 */
#include "FolderTreeModel.h"

#include "host/FileName.h"
#include "host/FileSystem.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QStyle>

#include <algorithm>

namespace thumbrix::ui {

// Children are held by unique_ptr so that a node keeps its address when the vector grows, as
// indexes point at it. A node's row must equal its position in the parent's children.
struct FolderTreeModel::Node {
    QString name; // as shown at the top ("/", "C:/"); below, the folder's own name
    QString path;
    Node* parent = nullptr;
    int row = 0;
    // Set once the folder has been read, even if nothing was found; it tells an empty folder from
    // one not yet opened.
    bool listed = false;
    std::vector<std::unique_ptr<Node>> children;
};

FolderTreeModel::FolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
    , top_(std::make_unique<Node>())
{
    // The top node has no path to read, so it is marked as listed and fetchMore leaves it alone.
    top_->listed = true;
    for (const QFileInfo& drive : QDir::drives()) {
        auto root = std::make_unique<Node>();
        root->name = root->path = drive.absoluteFilePath();
        root->parent = top_.get();
        root->row = int(top_->children.size());
        top_->children.push_back(std::move(root));
    }
}

FolderTreeModel::~FolderTreeModel() = default;

FolderTreeModel::Node* FolderTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : top_.get();
}

QModelIndex FolderTreeModel::indexOf(const Node* node) const
{
    return node == top_.get() ? QModelIndex() : createIndex(node->row, 0, const_cast<Node*>(node));
}

void FolderTreeModel::list(Node* node)
{
    if (node->listed)
        return;
    // Set before any rows are announced, because a view may call back into the model during the
    // insertion and must not start a second listing. A folder that yields nothing is not read
    // again either.
    node->listed = true;
    // A root such as "/" already ends in a slash: its child becomes "/home", while a child of
    // "/home" becomes "/home/ann".
    const QString prefix = node->path.endsWith(u'/') ? node->path : node->path + u'/';
    const host::FolderEntries entries = host::listFolder(node->path);
    std::vector<QString> names;
    for (std::size_t i = 0; i < entries.names.size(); ++i) {
        const QString& name = entries.names[i];
        if (name.startsWith(u'.'))
            continue;
        // The listing tells most entries' kind; only the others are looked at.
        const auto listed = i < entries.kinds.size() ? entries.kinds[i] : std::nullopt;
        if ((listed ? *listed : host::pathKind(prefix + name)) == host::PathKind::Folder)
            names.push_back(name);
    }
    // As people sort: letter case aside, numbers by their value.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sorted by the names as displayed, though the nodes keep the raw names that the paths are
    // built from. With numeric order, "2" comes before "10".
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        return collator.compare(host::displayFileName(a), host::displayFileName(b)) < 0;
    });
    // Without names the last row would be -1, a range beginInsertRows does not accept.
    if (names.empty())
        return;
    beginInsertRows(indexOf(node), 0, int(names.size()) - 1);
    for (const QString& name : names) {
        auto child = std::make_unique<Node>();
        child->name = name;
        child->path = prefix + name;
        child->parent = node;
        child->row = int(node->children.size());
        node->children.push_back(std::move(child));
    }
    endInsertRows();
}

QModelIndex FolderTreeModel::index(const QString& path)
{
    const QString wanted = QDir::fromNativeSeparators(path);
    const Node* root = nullptr;
    for (const auto& candidate : top_->children) {
        // The longest matching root wins. Letter case is ignored here, so "c:/" finds "C:/", but
        // the folder names below must match exactly.
        if (wanted.startsWith(candidate->path, Qt::CaseInsensitive)
            && (!root || candidate->path.size() > root->path.size()))
            root = candidate.get();
    }
    if (!root)
        return {};
    Node* node = const_cast<Node*>(root);
    // For "/home/ann/" under the root "/", what remains is "home/ann/", giving the steps "home"
    // and "ann"; the empty part after the last slash is skipped. A path that is just the root has
    // no steps and yields the root itself. A step starting with a dot is not found, as list()
    // leaves such names out.
    for (const QString& name : wanted.mid(root->path.size()).split(u'/', Qt::SkipEmptyParts)) {
        list(node);
        const auto found = std::find_if(node->children.begin(), node->children.end(),
            [&](const std::unique_ptr<Node>& child) { return child->name == name; });
        if (found == node->children.end())
            return {};
        node = found->get();
    }
    return indexOf(node);
}

QString FolderTreeModel::filePath(const QModelIndex& index) const
{
    return index.isValid() ? nodeOf(index)->path : QString();
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* node = nodeOf(parent);
    // Looks at the children already loaded and does not list the folder.
    if (column != 0 || row < 0 || row >= int(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[std::size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    // A root's parent is top_, which indexOf turns into the invalid index that views expect above
    // the first level.
    return child.isValid() ? indexOf(nodeOf(child)->parent) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    return parent.column() > 0 ? 0 : int(nodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Node* node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return host::displayFileName(node->name);
    case Qt::ToolTipRole:
        return host::displayFileName(node->path);
    case Qt::DecorationRole:
        return QApplication::style()->standardIcon(
            node->parent == top_.get() ? QStyle::SP_DriveHDIcon : QStyle::SP_DirIcon);
    default:
        return {};
    }
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    const Node* node = nodeOf(parent);
    // An unread folder claims to have children so that the view offers to open it; opening it
    // leads to fetchMore, after which the answer is the real one.
    return !node->listed || !node->children.empty();
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const
{
    return !nodeOf(parent)->listed;
}

void FolderTreeModel::fetchMore(const QModelIndex& parent)
{
    // The rows are inserted before this returns, so a slow folder holds up the caller.
    list(nodeOf(parent));
}

} // namespace thumbrix::ui
