#pragma once

#include "settings/Settings.h"

#include <QWidget>

namespace thumbrix::ui {

/// The main window: the view that takes dropped files, and its two buttons.
class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(Settings& settings, QWidget* parent = nullptr);

private:
    Settings& settings_;
};

} // namespace thumbrix::ui
