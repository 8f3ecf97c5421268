#pragma once

#include <QIcon>

namespace thumbrix::ui {

/// The program's own icon, 32 × 32 and 16 × 16, for its window and its dialogs.
QIcon programIcon();

} // namespace thumbrix::ui
