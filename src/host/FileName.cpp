#include "FileName.h"

#include <cstdint>

namespace thumbrix::host {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// Whether the character at i keeps a byte: a low surrogate in the escape range that is not the
// second half of a pair.
bool isEscapedByte(QStringView name, qsizetype i)
{
    const char16_t c = name[i].unicode();
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF && (i == 0 || !name[i - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
int validSequenceLength(const QByteArray& b, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return std::uint8_t(b[i]); };
    const std::uint8_t lead = byte(at);
    int length = 0;
    std::uint8_t low = 0x80, high = 0xBF; // the range of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (at + length > b.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if (byte(at + k) < 0x80 || byte(at + k) > 0xBF)
            return 0;
    return length;
}

} // namespace

#ifdef Q_OS_WIN

QString fileNameFromBytes(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

QByteArray fileNameToBytes(const QString& name)
{
    return name.toUtf8();
}

#else

QString fileNameFromBytes(const QByteArray& bytes)
{
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString name;
    name.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = validSequenceLength(bytes, at);
        if (length == 0) {
            name += QChar(char16_t(kEscapeBase + std::uint8_t(bytes[at])));
            ++at;
        } else {
            name += QString::fromUtf8(bytes.constData() + at, length);
            at += length;
        }
    }
    return name;
}

QByteArray fileNameToBytes(const QString& name)
{
    if (isPlainFileName(name))
        return name.toUtf8();
    QByteArray bytes;
    bytes.reserve(name.size() * 3);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isEscapedByte(name, i))
            continue;
        bytes += QStringView(name).mid(runStart, i - runStart).toUtf8();
        if (i < name.size())
            bytes += char(std::uint8_t(name[i].unicode() - kEscapeBase));
        runStart = i + 1;
    }
    return bytes;
}

#endif

QString fileNameFromUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
#ifdef Q_OS_WIN
    return url.toLocalFile();
#else
    // toLocalFile() would decode the bytes as UTF-8 and lose the others.
    return fileNameFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
#endif
}

QString displayFileName(const QString& name)
{
    if (isPlainFileName(name) && !name.contains(QChar(u'\0')))
        return name;
    QString shown;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == QChar(u'\0'))
            shown += QStringLiteral("\\x00"); // a NUL would end the line for many a reader
        else if (isEscapedByte(name, i))
            shown += QStringLiteral("\\x")
                + QString::number(name[i].unicode() - kEscapeBase, 16).toUpper().rightJustified(2, u'0');
        else
            shown += name[i];
    }
    return shown;
}

bool isPlainFileName(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isEscapedByte(name, i))
            return false;
    return true;
}

} // namespace thumbrix::host
