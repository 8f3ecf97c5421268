#include "frmMain.h"

namespace thumbrix::ui {

frmMain::frmMain(Settings& settings, QWidget* parent)
    : QWidget(parent)
    , settings_(settings)
{
    setWindowTitle(QStringLiteral("Thumbrix"));
}

} // namespace thumbrix::ui
