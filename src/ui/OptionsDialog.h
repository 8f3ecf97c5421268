/*
 * Edits a Settings object through a fixed set of controls. The constructor fills them from it, and
 * what the user changes stays in the controls until done() copies it back and saves it. Button,
 * close box and quit all lead there, so there is no way to cancel. The caller's Settings is held
 * by reference and must outlive the dialog.
 */
#pragma once

#include "settings/Settings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace thumbrix::ui {

class FolderLabel;

/// The options dialog: every persisted setting, stored and saved on every way of closing.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    /// Picks a folder: owner, prompt, initial folder, window caption; empty on cancel.
    using FolderChooser = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

    explicit OptionsDialog(Settings& settings, QWidget* parent = nullptr);

    void setFolderChooser(FolderChooser chooser) { folderChooser_ = std::move(chooser); }

    QLabel* methodHeading() const { return methodHeading_; }
    QRadioButton* plainRadio() const { return plainRadio_; }
    QRadioButton* averagingRadio() const { return averagingRadio_; }
    QLabel* rateLabel() const { return rateLabel_; }
    QLabel* rateValue() const { return rateValue_; }
    QScrollBar* rateBar() const { return rateBar_; }
    QLabel* widthValue() const { return widthValue_; }
    QScrollBar* widthBar() const { return widthBar_; }
    QLabel* heightValue() const { return heightValue_; }
    QScrollBar* heightBar() const { return heightBar_; }
    QCheckBox* keepAspectCheck() const { return keepAspectCheck_; }
    QLineEdit* prefixEdit() const { return prefixEdit_; }
    QLineEdit* suffixEdit() const { return suffixEdit_; }
    QRadioButton* sameFolderRadio() const { return sameFolderRadio_; }
    QRadioButton* otherFolderRadio() const { return otherFolderRadio_; }
    FolderLabel* folderLabel() const { return folderLabel_; }
    QPushButton* browseButton() const { return browseButton_; }
    QPushButton* closeButton() const { return closeButton_; }
    QLabel* formatHeading() const { return formatHeading_; }
    QComboBox* formatBox() const { return formatBox_; }
    QLabel* qualityLabel() const { return qualityLabel_; }
    QLabel* qualityValue() const { return qualityValue_; }
    QScrollBar* qualityBar() const { return qualityBar_; }

public slots:
    /// Asks for the folder to write into; a cancelled choice keeps the folder shown.
    void onBrowseClicked();
    void onCloseClicked();
    // Closing by button or close box arrives through QDialog's reject(), so the result code
    // doesn't tell whether settings were stored.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Out-of-range values are clamped, and closing writes the clamped one back: a width of 1000
    // shows and is stored as 640. Labels are set directly too, since a bar already at the value,
    // such as 16 on a fresh width bar, emits no valueChanged.
    void showSettings();
    // Saves before it warns about a refused prefix or suffix, so the text is kept either way. In
    // sameFolder, 0 means beside the source and 1 the chosen folder.
    void storeSettings();
    // Also called by showSettings(), because selecting the format already current emits no signal.
    void onFormatChosen();

    Settings& settings_;
    FolderChooser folderChooser_;
    // Set before storing, so a second done() during quit doesn't save again.
    bool stored_ = false;
    // Cleared by a zero timer after a quit request, in case a window refuses to close.
    bool quitting_ = false; // the application is quitting: nothing more is asked of the user

    QLabel* methodHeading_ = nullptr;
    QRadioButton* plainRadio_ = nullptr;
    QRadioButton* averagingRadio_ = nullptr;
    QLabel* rateLabel_ = nullptr;
    QLabel* rateValue_ = nullptr;
    QScrollBar* rateBar_ = nullptr;
    QLabel* widthValue_ = nullptr;
    QScrollBar* widthBar_ = nullptr;
    QLabel* heightValue_ = nullptr;
    QScrollBar* heightBar_ = nullptr;
    QCheckBox* keepAspectCheck_ = nullptr;
    QLineEdit* prefixEdit_ = nullptr;
    QLineEdit* suffixEdit_ = nullptr;
    QRadioButton* sameFolderRadio_ = nullptr;
    QRadioButton* otherFolderRadio_ = nullptr;
    FolderLabel* folderLabel_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QLabel* formatHeading_ = nullptr;
    QComboBox* formatBox_ = nullptr;
    QLabel* qualityLabel_ = nullptr;
    QLabel* qualityValue_ = nullptr;
    QScrollBar* qualityBar_ = nullptr;
};

} // namespace thumbrix::ui
