#pragma once

#include <QByteArray>
#include <QString>

namespace thumbrix::cli {

// The one place where the converter turns a file name's bytes into text and back.
QString nameFromBytes(const QByteArray& bytes);
QByteArray nameToBytes(const QString& name);

} // namespace thumbrix::cli
