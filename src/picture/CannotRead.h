#pragma once

#include <QIODevice>
#include <QString>

namespace thumbrix::picture {

/// Why a read of the file failed, for a user to read: the system's own words about it, in the
/// one sentence every reader gives.
QString cannotRead(const QIODevice& file);

} // namespace thumbrix::picture
