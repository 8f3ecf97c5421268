#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QModelIndex;
class QTreeView;

namespace thumbrix::ui {

class FolderTreeModel;

/// The folder chooser: a prompt above the tree of folders, OK and Cancel. Only file-system
/// folders can be chosen.
class FolderPicker : public QDialog {
    Q_OBJECT
public:
    FolderPicker(QWidget* owner, const QString& prompt);

    /// Shows the chooser modal to `owner`, with `prompt` above the tree, `initialFolder` selected
    /// and `caption` as its window title (its own title when empty). The chosen folder's path, or
    /// empty when cancelled.
    static QString getFolder(
        QWidget* owner, const QString& prompt, const QString& initialFolder, const QString& caption);

    /// Selects the folder in the tree, widening the chooser so that its name shows whole; a folder
    /// that does not exist selects nothing.
    void selectFolder(const QString& path);
    /// The selected folder's path, or empty.
    QString selectedFolder() const;

    QLabel* prompt() const { return prompt_; }
    QTreeView* tree() const { return tree_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepSelectionInView();
    void widenFor(const QModelIndex& index);
    bool following_ = true; // the selection is kept in view until the user moves in the tree

    FolderTreeModel* model_;
    QLabel* prompt_;
    QTreeView* tree_;
};

} // namespace thumbrix::ui
