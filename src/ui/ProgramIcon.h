#pragma once

#include <QIcon>

namespace thumbrix::ui {

/// The sides of the icon's drawn sizes, the same set that is installed in the icon theme.
inline constexpr int kProgramIconSizes[] = { 16, 22, 24, 32, 48, 64, 128, 256 };

/// The program's own icon at each of its drawn sizes, for its window and its dialogs.
QIcon programIcon();

} // namespace thumbrix::ui
