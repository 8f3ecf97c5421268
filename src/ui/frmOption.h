#pragma once

#include "settings/Settings.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace thumbrix::ui {

class FolderLabel;

/// The options dialog: every persisted setting, stored and saved on every way of closing.
class frmOption : public QDialog {
    Q_OBJECT
public:
    /// Picks a folder: owner, prompt, initial folder, flags, window caption; empty on cancel.
    using FolderPicker
        = std::function<QString(QWidget*, const QString&, const QString&, std::int32_t, const QString&)>;

    explicit frmOption(Settings& settings, QWidget* parent = nullptr);

    void Form_Load();
    void Scr_Change(int Index);
    void BTN_Click(int Index);
    void Form_QueryUnload();

    void setFolderPicker(FolderPicker picker) { folderPicker_ = std::move(picker); }

    // The controls, by their names and indexes.
    QRadioButton* OPT(int index) const;
    QScrollBar* SCR(int index) const { return scr_[std::size_t(index)]; }
    QLabel* DSP(int index) const;
    QCheckBox* Chk(int) const { return chk_; }
    QLineEdit* Fld(int index) const { return fld_[std::size_t(index)]; }
    QPushButton* BTN(int index) const { return index == 0 ? browse_ : close_; }
    QLabel* LBL(int index) const;
    QWidget* Frame1(int) const { return frame_; }

public slots:
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Settings& settings_;
    FolderPicker folderPicker_;
    bool unloaded_ = false;

    QWidget* frame_ = nullptr;
    std::array<QRadioButton*, 4> opt_ {}; // 10, 11, 20, 21
    std::array<QScrollBar*, 3> scr_ {};
    std::array<QLabel*, 3> dsp_ {};
    FolderLabel* folder_ = nullptr; // DSP(5)
    QCheckBox* chk_ = nullptr;
    std::array<QLineEdit*, 2> fld_ {};
    QPushButton* browse_ = nullptr; // BTN(0)
    QPushButton* close_ = nullptr; // BTN(9)
    std::array<QLabel*, 11> lbl_ {};
};

} // namespace thumbrix::ui
