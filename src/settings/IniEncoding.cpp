#include "IniEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace thumbrix {

namespace {

// ICU's converter of this name is code page 932 (Windows' Shift-JIS): 0x5C is the backslash,
// and the NEC and IBM extensions (such as ① at 0x8740) are mapped.
constexpr auto kShiftJis = "Shift_JIS";

// Each piece is read on its own, so no state runs from one call into the next; a U+FEFF at the
// start of a piece is a character here, the file's own mark having been taken off before.
constexpr auto kFlags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

QStringDecoder decoderFor(IniEncoding encoding)
{
    switch (encoding) {
    case IniEncoding::Utf8:
        return QStringDecoder(QStringConverter::Utf8, kFlags);
    case IniEncoding::Utf16LE:
        return QStringDecoder(QStringConverter::Utf16LE, kFlags);
    case IniEncoding::Utf16BE:
        return QStringDecoder(QStringConverter::Utf16BE, kFlags);
    case IniEncoding::ShiftJis:
        break;
    }
    return QStringDecoder(kShiftJis, kFlags);
}

QStringEncoder encoderFor(IniEncoding encoding)
{
    switch (encoding) {
    case IniEncoding::Utf8:
        return QStringEncoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    case IniEncoding::Utf16LE:
        return QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
    case IniEncoding::Utf16BE:
        return QStringEncoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
    case IniEncoding::ShiftJis:
        break;
    }
    return QStringEncoder(kShiftJis, QStringConverter::Flag::Stateless);
}

} // namespace

IniFileEncoding detectIniEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return { IniEncoding::Utf8, 3 };
    if (bytes.startsWith("\xFF\xFE"))
        return { IniEncoding::Utf16LE, 2 };
    if (bytes.startsWith("\xFE\xFF"))
        return { IniEncoding::Utf16BE, 2 };
    QStringDecoder utf8 = decoderFor(IniEncoding::Utf8);
    const QString text = utf8(bytes); // the decoder works only when its result is taken
    return { utf8.hasError() ? IniEncoding::ShiftJis : IniEncoding::Utf8, 0 };
}

QByteArray byteOrderMark(IniEncoding encoding)
{
    switch (encoding) {
    case IniEncoding::Utf8:
        return QByteArrayLiteral("\xEF\xBB\xBF");
    case IniEncoding::Utf16LE:
        return QByteArrayLiteral("\xFF\xFE");
    case IniEncoding::Utf16BE:
        return QByteArrayLiteral("\xFE\xFF");
    case IniEncoding::ShiftJis:
        break;
    }
    return {};
}

qsizetype codeUnitSize(IniEncoding encoding)
{
    return encoding == IniEncoding::Utf16LE || encoding == IniEncoding::Utf16BE ? 2 : 1;
}

QString decodeIni(IniEncoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder = decoderFor(encoding);
    return decoder(bytes);
}

std::optional<QByteArray> encodeIni(IniEncoding encoding, const QString& text)
{
    QStringEncoder encoder = encoderFor(encoding);
    QByteArray bytes = encoder(text);
    // The round trip also catches best-fit mappings that would write another character.
    if (!encoder.isValid() || encoder.hasError() || decodeIni(encoding, bytes) != text)
        return std::nullopt;
    return bytes;
}

qsizetype findIniUnit(IniEncoding encoding, QByteArrayView bytes, char c, qsizetype from)
{
    Q_ASSERT(static_cast<unsigned char>(c) < 0x40);
    if (codeUnitSize(encoding) == 1)
        return bytes.indexOf(c, from);
    const bool little = encoding == IniEncoding::Utf16LE;
    for (qsizetype i = from; i + 1 < bytes.size(); i += 2) {
        const char low = little ? bytes[i] : bytes[i + 1];
        const char high = little ? bytes[i + 1] : bytes[i];
        if (low == c && high == '\0')
            return i;
    }
    return -1;
}

} // namespace thumbrix
