#pragma once

#include "IniEncoding.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace thumbrix {

/// The text of an INI file, edited one key at a time, in the file's own encoding (see
/// detectIniEncoding) and line ends. Every line that no write touches keeps its bytes, and so
/// does a value that a write leaves as it was. Section and key names compare without regard to
/// letter case; a value is everything behind the first '=' of its line, blanks included, so any
/// text written reads back unchanged.
class IniText {
public:
    explicit IniText(const QByteArray& bytes = {});

    /// The value of the first matching key in the first section that holds one, if any.
    std::optional<QString> value(const QString& section, const QString& key) const;

    /// Replaces the key's value where it stands, or appends the key behind the last key of its
    /// section, or the section to the text. Line breaks inside the names or the value become
    /// blanks. When the file's encoding cannot hold the text, the whole file becomes UTF-16LE
    /// with a byte-order mark, every line converted, so that no character is lost.
    void setValue(const QString& section, const QString& key, const QString& value);

    QByteArray bytes() const;

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        QByteArray text; // in the file's encoding, without its line end
        QByteArray end; // the line end in the file's encoding; empty for a last line without one
        QString decoded; // the text as characters
        Kind kind = Kind::Other;
        QString name; // section or key name, trimmed
        qsizetype valueFrom = 0; // where a key's value starts in `decoded`
        qsizetype valueAt = 0; // and in `text`
    };

    Line parsedLine(QByteArray text, QByteArray end) const;
    std::optional<std::size_t> findKey(const QString& section, const QString& key) const;
    QByteArray encoded(const QString& text);
    void insertLine(std::size_t at, const QString& text);
    void convertToUtf16();
    bool readsBackTheSame() const;

    IniEncoding encoding_ = IniEncoding::Utf8;
    QByteArray mark_; // the byte-order mark the file starts with, if any
    std::vector<Line> lines_;
    QString lineEnd_ = QStringLiteral("\n");
};

} // namespace thumbrix
