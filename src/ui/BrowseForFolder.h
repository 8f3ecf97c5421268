#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QTreeView;

namespace thumbrix::ui {

class FolderTreeModel;

/// Only file-system folders can be chosen (the only kind this chooser offers).
inline constexpr std::int32_t BIF_RETURNONLYFSDIRS = 1;
/// The message the chooser sends its callback once it has been made.
inline constexpr int BFFM_INITIALIZED = 1;

/// The folder chooser: a prompt above the tree of folders, OK and Cancel.
class FolderBrowser : public QDialog {
    Q_OBJECT
public:
    FolderBrowser(QWidget* owner, const QString& prompt);

    /// Selects the folder in the tree; a folder that does not exist selects nothing.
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
    bool following_ = true; // the selection is kept in view until the user moves in the tree

    FolderTreeModel* model_;
    QLabel* prompt_;
    QTreeView* tree_;
};

/// The texts the callback hands to the chooser while it starts; kept from the latest call.
extern QString BrowseInitialFolder;
extern QString BrowseCaption;

/// Shows the folder chooser modal to `owner`, with `title` as its prompt, `initialFolder`
/// selected and `caption` as its window title (its own title when empty). The chosen folder's
/// path, or empty when cancelled.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder,
    std::int32_t flags, const QString& caption);

/// Called by the chooser as it starts: selects the initial folder and sets the caption.
std::int32_t BrowseCallback(FolderBrowser* dialog, int message);

} // namespace thumbrix::ui
