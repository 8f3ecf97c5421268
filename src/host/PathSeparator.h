#pragma once

#include <QChar>

namespace thumbrix::host {

/// The separator between folders in the paths this platform hands to the program.
#ifdef Q_OS_WIN
inline constexpr QChar kPathSeparator = u'\\';
#else
inline constexpr QChar kPathSeparator = u'/';
#endif

} // namespace thumbrix::host
