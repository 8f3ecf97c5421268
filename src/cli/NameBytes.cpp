/*
 * Leaves both directions to QFile, so names follow Qt's file name encoding.
 */
#include "NameBytes.h"

#include <QFile>

namespace thumbrix::cli {

QString nameFromBytes(const QByteArray& bytes)
{
    return QFile::decodeName(bytes);
}

QByteArray nameToBytes(const QString& name)
{
    return QFile::encodeName(name);
}

} // namespace thumbrix::cli
