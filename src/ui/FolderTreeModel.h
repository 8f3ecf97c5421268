#pragma once

#include <QAbstractItemModel>

#include <memory>
#include <vector>

namespace thumbrix::ui {

/// The folders of the file system as a tree, listed by their names' own bytes when a folder is
/// opened, so that a folder whose name is not UTF-8 shows (as \xHH) and can be chosen; Qt's
/// file system model leaves such folders out. Hidden folders are not listed.
class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit FolderTreeModel(QObject* parent);
    ~FolderTreeModel() override;

    /// The folder at `path`, its parents listed on the way; invalid when there is no such folder.
    QModelIndex index(const QString& path);
    /// The folder's path, in the program's form of names (bytes that are not UTF-8 kept).
    QString filePath(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct Node;
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;
    void list(Node* node);

    std::unique_ptr<Node> top_; // holds the roots: "/", or the drives
};

} // namespace thumbrix::ui
