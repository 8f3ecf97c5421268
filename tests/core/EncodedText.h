#pragma once

// Settings files in the encodings Windows writes them in, spelled out byte by byte so that the
// tests do not lean on the codecs they check.

#include <QByteArray>
#include <QString>

namespace encoded {

/// UTF-16 with its byte-order mark, little-endian unless said otherwise.
inline QByteArray utf16(const QString& text, bool littleEndian = true)
{
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        if (littleEndian)
            bytes.append(low).append(high);
        else
            bytes.append(high).append(low);
    }
    return bytes;
}

/// Bytes as hexadecimal pairs, for failure messages that show where two files differ.
inline QByteArray hex(const QByteArray& bytes)
{
    return bytes.toHex(' ');
}

} // namespace encoded
