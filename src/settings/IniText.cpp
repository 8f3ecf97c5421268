#include "IniText.h"

#include <algorithm>

namespace thumbrix {

namespace {

QString withoutLineBreaks(const QString& text)
{
    QString clean = text;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    return clean;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Blanks around a section line or before a comment sign: ASCII white space only.
QStringView asciiTrimmed(QStringView text)
{
    const auto blank = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

IniText::IniText(const QByteArray& bytes)
{
    const IniFileEncoding found = detectIniEncoding(bytes);
    encoding_ = found.encoding;
    mark_ = bytes.left(found.markSize);

    const qsizetype unit = codeUnitSize(encoding_);
    qsizetype start = found.markSize;
    while (start < bytes.size()) {
        const qsizetype newline = findIniUnit(encoding_, bytes, '\n', start);
        if (newline < 0) {
            lines_.push_back(parsedLine(bytes.mid(start), {}));
            break;
        }
        const bool crlf = newline - unit >= start
            && findIniUnit(encoding_, QByteArrayView(bytes).sliced(newline - unit, unit), '\r') == 0;
        const qsizetype textEnd = crlf ? newline - unit : newline;
        lines_.push_back(
            parsedLine(bytes.mid(start, textEnd - start), bytes.mid(textEnd, newline + unit - textEnd)));
        start = newline + unit;
    }
    // New lines follow the file's own line ends, judged by its first line.
    if (!lines_.empty() && !lines_.front().end.isEmpty())
        lineEnd_ = decodeIni(encoding_, lines_.front().end);
}

IniText::Line IniText::parsedLine(QByteArray text, QByteArray end) const
{
    Line line { std::move(text), std::move(end), {}, Kind::Other, {}, 0, 0 };
    const QByteArrayView bytes(line.text);
    // The two sides of the first '=' are read apart, so that a value is exactly its own bytes.
    const qsizetype equals = findIniUnit(encoding_, bytes, '=');
    if (equals < 0) {
        line.decoded = decodeIni(encoding_, bytes);
    } else {
        line.valueAt = equals + codeUnitSize(encoding_);
        line.decoded = decodeIni(encoding_, bytes.first(equals)) + u'=';
        line.valueFrom = line.decoded.size();
        line.decoded += decodeIni(encoding_, bytes.sliced(line.valueAt));
    }

    // Parsed as characters, not bytes: a Shift-JIS pair may end in the byte of '[' or ']'.
    const QStringView trimmed = asciiTrimmed(line.decoded);
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = trimmed.sliced(1, close - 1).trimmed().toString();
        }
        return line;
    }
    if (equals < 0 || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
        return line;
    line.kind = Kind::Key;
    line.name = line.decoded.first(line.valueFrom - 1).trimmed();
    return line;
}

std::optional<std::size_t> IniText::findKey(const QString& section, const QString& key) const
{
    bool inSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Kind::Section)
            inSection = sameName(line.name, section);
        else if (inSection && line.kind == Kind::Key && sameName(line.name, key))
            return i;
    }
    return std::nullopt;
}

std::optional<QString> IniText::value(const QString& section, const QString& key) const
{
    const auto index = findKey(section, key);
    if (!index)
        return std::nullopt;
    const Line& line = lines_[*index];
    return line.decoded.mid(line.valueFrom);
}

QByteArray IniText::encoded(const QString& text)
{
    if (auto bytes = encodeIni(encoding_, text))
        return *bytes;
    convertToUtf16();
    return encodeIni(encoding_, text).value(); // UTF-16 holds any text
}

void IniText::convertToUtf16()
{
    const IniEncoding from = encoding_;
    encoding_ = IniEncoding::Utf16LE;
    mark_ = byteOrderMark(encoding_);
    for (Line& line : lines_) {
        const QByteArray text = encodeIni(encoding_, line.decoded).value();
        const QByteArray end = encodeIni(encoding_, decodeIni(from, line.end)).value();
        line = parsedLine(text, end);
    }
}

bool IniText::readsBackTheSame() const
{
    const IniText again(bytes());
    return std::equal(lines_.begin(), lines_.end(), again.lines_.begin(), again.lines_.end(),
        [](const Line& a, const Line& b) { return a.decoded == b.decoded && a.end == b.end; });
}

void IniText::insertLine(std::size_t at, const QString& text)
{
    const QByteArray bytes = encoded(text);
    const QByteArray end = encoded(lineEnd_);
    // The line before the new one must end, or the two would run together; and it must end on a
    // whole code unit, or every later one would be read askew (a UTF-16 file of an odd length).
    if (at > 0 && lines_[at - 1].end.isEmpty()) {
        Line& before = lines_[at - 1];
        if (before.text.size() % codeUnitSize(encoding_) != 0)
            before = parsedLine(encoded(before.decoded), {});
        before.end = end;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), parsedLine(bytes, end));
}

void IniText::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString flatKey = withoutLineBreaks(key);
    const QString flatValue = withoutLineBreaks(value);

    if (const auto index = findKey(section, key)) {
        const QByteArray whole = encoded(flatKey + u'=' + flatValue);
        Line& line = lines_[*index];
        // An unchanged value keeps its bytes, even where another spelling would read the same.
        const QByteArray text = line.decoded.mid(line.valueFrom) == flatValue
            ? encoded(flatKey + u'=') + line.text.mid(line.valueAt)
            : whole;
        line = parsedLine(text, line.end);
    } else {
        // Append to the first section of that name, behind its last key: comments and blank lines
        // that follow usually belong to the next section.
        std::optional<std::size_t> sectionLine;
        std::size_t lastKey = 0;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const Line& line = lines_[i];
            if (line.kind == Kind::Section) {
                if (sectionLine)
                    break;
                if (sameName(line.name, section)) {
                    sectionLine = i;
                    lastKey = i;
                }
            } else if (sectionLine && line.kind == Kind::Key) {
                lastKey = i;
            }
        }
        if (sectionLine) {
            insertLine(lastKey + 1, flatKey + u'=' + flatValue);
        } else {
            insertLine(lines_.size(), u'[' + withoutLineBreaks(section) + u']');
            insertLine(lines_.size(), flatKey + u'=' + flatValue);
        }
    }

    // A file without a mark is Shift-JIS only while it is not valid UTF-8: once the bytes that
    // made it invalid are written over, the rest could read as other characters.
    if (encoding_ == IniEncoding::ShiftJis && !readsBackTheSame())
        convertToUtf16();
}

QByteArray IniText::bytes() const
{
    QByteArray out = mark_;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.end;
    }
    return out;
}

} // namespace thumbrix
