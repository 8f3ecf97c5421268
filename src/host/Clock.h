#pragma once

#include <QDateTime>

#include <functional>

namespace thumbrix::host {

/// The local date and time; tests hand in a fixed one.
using Clock = std::function<QDateTime()>;

inline QDateTime systemClock()
{
    return QDateTime::currentDateTime();
}

} // namespace thumbrix::host
