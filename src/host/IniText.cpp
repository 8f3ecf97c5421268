/*
 * Holds an INI file as a list of lines, each with its own line end, so that joining them gives
 * back the bytes of the lines no write touched. Nothing is indexed: each lookup parses the lines
 * anew from the top, so an inserted line leaves no stale positions behind. setValue searches the
 * same way as value, so it changes the very line that value reads.
 */
#include "IniText.h"

namespace thumbrix::host {

namespace {

// A break left in a value would start a new line, to be read as a key or section of its own.
// "\r\n" becomes two blanks.
QByteArray withoutLineBreaks(const QString& text)
{
    QString clean = text;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    return clean.toUtf8();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniText::IniText(const QByteArray& bytes)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', start);
        if (newline < 0) {
            lines_.push_back({ bytes.mid(start), {} });
            break;
        }
        // The first test keeps the look back within this line; for an empty first line it would
        // fall before the text.
        const bool crlf = newline > start && bytes[newline - 1] == '\r';
        const qsizetype textEnd = crlf ? newline - 1 : newline;
        lines_.push_back({ bytes.mid(start, textEnd - start), crlf ? "\r\n" : "\n" });
        start = newline + 1;
    }
    // New lines follow the file's own line ends, judged by its first line.
    if (!lines_.empty() && !lines_.front().end.isEmpty())
        lineEnd_ = lines_.front().end;
}

IniText::Parsed IniText::parse(std::size_t index) const
{
    const QByteArray& text = lines_[index].text;
    // A byte order mark would hide a '[' on the first line. It is skipped, then counted into
    // valueStart, which is an offset into the whole line.
    const int offset = (index == 0 && text.startsWith("\xEF\xBB\xBF")) ? 3 : 0;

    Parsed parsed;
    const QByteArray body = text.mid(offset);
    const QByteArray trimmed = body.trimmed();
    if (trimmed.startsWith('[')) {
        const qsizetype close = trimmed.indexOf(']');
        if (close > 0) {
            parsed.kind = Kind::Section;
            parsed.name = QString::fromUtf8(trimmed.mid(1, close - 1)).trimmed();
        }
        return parsed;
    }
    if (trimmed.startsWith(';') || trimmed.startsWith('#'))
        return parsed;
    const qsizetype equals = body.indexOf('=');
    if (equals < 0)
        return parsed;
    parsed.kind = Kind::Key;
    parsed.name = QString::fromUtf8(body.left(equals)).trimmed();
    parsed.valueStart = offset + int(equals) + 1;
    return parsed;
}

std::optional<std::size_t> IniText::findKey(const QString& section, const QString& key) const
{
    // Each section line switches this on or off, so a section that appears twice is searched in
    // both places, and keys above the first section are not found.
    bool inSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Parsed p = parse(i);
        if (p.kind == Kind::Section)
            inSection = sameName(p.name, section);
        else if (inSection && p.kind == Kind::Key && sameName(p.name, key))
            return i;
    }
    return std::nullopt;
}

std::optional<QString> IniText::value(const QString& section, const QString& key) const
{
    const auto index = findKey(section, key);
    if (!index)
        return std::nullopt;
    const Parsed p = parse(*index);
    return QString::fromUtf8(lines_[*index].text.mid(p.valueStart));
}

void IniText::insertLine(std::size_t at, const QByteArray& text)
{
    // The line before the new one must end, or the two would run together.
    if (at > 0 && lines_[at - 1].end.isEmpty())
        lines_[at - 1].end = lineEnd_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line { text, lineEnd_ });
}

void IniText::setValue(const QString& section, const QString& key, const QString& value)
{
    const QByteArray keyLine = withoutLineBreaks(key) + '=' + withoutLineBreaks(value);

    if (const auto index = findKey(section, key)) {
        // The line end stays. This is never the first line, since findKey needs a section line
        // before it, so a byte order mark survives.
        lines_[*index].text = keyLine;
        return;
    }

    // Append to the first section of that name, behind its last key: comments and blank lines
    // that follow usually belong to the next section.
    std::optional<std::size_t> sectionLine;
    std::size_t lastKey = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Parsed p = parse(i);
        if (p.kind == Kind::Section) {
            if (sectionLine)
                break;
            if (sameName(p.name, section)) {
                sectionLine = i;
                // Puts the first key of an empty section right below its header.
                lastKey = i;
            }
        } else if (sectionLine && p.kind == Kind::Key) {
            lastKey = i;
        }
    }
    if (sectionLine) {
        insertLine(lastKey + 1, keyLine);
        return;
    }
    insertLine(lines_.size(), '[' + withoutLineBreaks(section) + ']');
    insertLine(lines_.size(), keyLine);
}

QByteArray IniText::bytes() const
{
    QByteArray out;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.end;
    }
    return out;
}

} // namespace thumbrix::host
