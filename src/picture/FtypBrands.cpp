/*
 * Looks for any of the given brands in an `ftyp` box at the start of a file, reading past neither
 * the box nor the bytes at hand.
 */
#include "FtypBrands.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace thumbrix::picture {

bool hasFtypBrand(const QByteArray& head, std::initializer_list<const char*> brands)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    const qsizetype boxSize = qFromBigEndian<quint32>(head.constData());
    // A 24-byte box has brands at 8, 16 and 20; a shorter head ends the search sooner.
    const qsizetype end = std::min(boxSize, head.size());
    // The major brand at 8, the minor version at 12, compatible brands from 16.
    for (qsizetype at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {
        for (const char* brand : brands) {
            if (std::memcmp(head.constData() + at, brand, 4) == 0)
                return true;
        }
    }
    return false;
}

} // namespace thumbrix::picture
