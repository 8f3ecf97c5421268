/*
 * Finds the orientation tag in an EXIF block and maps its value to a Qt transformation. The search
 * goes from the byte-order mark to the first directory and through its 12-byte entries; data that
 * fails a check on the way gives no transformation, not an error.
 */
#include "ExifOrientation.h"

#include <QtEndian>

#include <cstdint>

namespace thumbrix::picture {

QImageIOHandler::Transformations orientationTransformation(int orientation)
{
    switch (orientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

QImageIOHandler::Transformations exifTransformation(QByteArrayView exif)
{
    // Offsets inside the block count from the byte-order mark, so the prefix has to go first.
    if (exif.startsWith(QByteArrayView("Exif\0\0", 6)))
        exif = exif.sliced(6);
    if (exif.size() < 8)
        return QImageIOHandler::TransformationNone;
    const bool little = exif.startsWith("II");
    if (!little && !exif.startsWith("MM"))
        return QImageIOHandler::TransformationNone;
    // Checks no bounds itself: the code before each call makes sure the bytes are there.
    const auto at = [&](qsizetype offset, int bytes) -> std::uint32_t {
        const char* p = exif.data() + offset;
        if (bytes == 2)
            return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
        return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
    };
    if (at(2, 2) != 42)
        return QImageIOHandler::TransformationNone;
    // The first directory only: the orientation of the picture itself lies there.
    const qsizetype directory = at(4, 4);
    // Below 8 lies the header; the 2 leaves room for the entry count read next.
    if (directory < 8 || directory > exif.size() - 2)
        return QImageIOHandler::TransformationNone;
    const qsizetype count = at(directory, 2);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype entry = directory + 2 + 12 * i;
        // The count is only the file's claim, so the loop stops at an entry that would not fit
        // whole: with 38 bytes and the directory at 8, entries start at 10, 22 and 34, and 34 > 26
        // ends it.
        if (entry > exif.size() - 12)
            break;
        // Tag 0x0112, of type SHORT, count 1: the value lies in the entry's first two bytes.
        if (at(entry, 2) == 0x0112 && at(entry + 2, 2) == 3)
            return orientationTransformation(int(at(entry + 8, 2)));
    }
    return QImageIOHandler::TransformationNone;
}

} // namespace thumbrix::picture
