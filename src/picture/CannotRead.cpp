/*
 * Builds the sentence from the device's current errorString, so call it right after the failure.
 */
#include "CannotRead.h"

#include <QCoreApplication>

namespace thumbrix::picture {

QString cannotRead(const QIODevice& file)
{
    return QCoreApplication::translate("picture", "the file cannot be read (%1)").arg(file.errorString());
}

} // namespace thumbrix::picture
