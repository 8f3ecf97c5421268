#pragma once

#include <QByteArray>
#include <QString>

namespace thumbrix::picture {

/// The bytes of a picture file made in memory, or why it could not be made.
struct EncodedPicture {
    QByteArray bytes;
    QString error; ///< for a user to read; empty on success

    bool ok() const { return error.isEmpty(); }
};

} // namespace thumbrix::picture
