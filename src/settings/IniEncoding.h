#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace thumbrix {

/// The character encodings that a settings file is read and written in.
enum class IniEncoding { Utf8, Utf16LE, Utf16BE, ShiftJis };

/// How to read a file's bytes: its encoding, and how many bytes its byte-order mark takes.
struct IniFileEncoding {
    IniEncoding encoding = IniEncoding::Utf8;
    qsizetype markSize = 0;
};

/// A byte-order mark says UTF-8, UTF-16LE or UTF-16BE; without one, text that is valid UTF-8
/// (plain ASCII included) is UTF-8, and anything else Shift-JIS (code page 932).
IniFileEncoding detectIniEncoding(QByteArrayView bytes);

/// The byte-order mark of the encoding (empty for Shift-JIS, which has none).
QByteArray byteOrderMark(IniEncoding encoding);

/// Bytes per code unit: 2 for UTF-16, else 1.
qsizetype codeUnitSize(IniEncoding encoding);

/// The text of the bytes; a leading U+FEFF is kept as a character (the file's mark is not part
/// of the bytes given here). Bytes that are no text become replacement characters.
QString decodeIni(IniEncoding encoding, QByteArrayView bytes);

/// The text in the encoding; none when the encoding cannot hold every character of it, that is
/// when the bytes would not read back as the same text.
std::optional<QByteArray> encodeIni(IniEncoding encoding, const QString& text);

/// Where the code unit of the character `c` first stands at or after byte `from` (which starts a
/// code unit), or -1. `c` is a control character or '=': neither is ever the second byte of a
/// Shift-JIS pair (those are 0x40 and up) nor part of a UTF-8 sequence, so a byte search finds
/// the character itself; in UTF-16 only whole code units, `from` plus a multiple of 2, count.
qsizetype findIniUnit(IniEncoding encoding, QByteArrayView bytes, char c, qsizetype from = 0);

} // namespace thumbrix
