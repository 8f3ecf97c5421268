#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace thumbrix::host {

// File names on Linux are bytes and need not be UTF-8 (Latin-1 or Shift-JIS names from old
// archives). Inside the program they are QStrings: valid UTF-8 decodes as usual, and every byte
// that is not part of valid UTF-8 is kept as the lone surrogate U+DC00 + byte, which no valid
// UTF-8 can give. So the name's own bytes come back exactly, and a base name keeps them in an
// output name. On Windows names are UTF-16 already and cross unchanged.

/// A file name's bytes as text, losslessly.
QString fileNameFromBytes(const QByteArray& bytes);

/// The bytes of a file name made by fileNameFromBytes (or of any text, as UTF-8).
QByteArray fileNameToBytes(const QString& name);

/// The local file a URL names (a drop's text/uri-list carries the name's bytes percent-encoded),
/// or the empty text for any other URL.
QString fileNameFromUrl(const QUrl& url);

/// The name for people to read: bytes that are not UTF-8 show as \xHH, and so does a NUL.
QString displayFileName(const QString& name);

/// Whether the name keeps no bytes that are not UTF-8, so that Qt's own file classes, which
/// encode names as UTF-8, reach the same file. Other names go through FileSystem.h.
bool isPlainFileName(const QString& name);

} // namespace thumbrix::host
