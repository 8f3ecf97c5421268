#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace thumbrix::host {

/// The text of an INI file, edited one key at a time. Every line that no write touches keeps its
/// bytes. Section and key names compare without regard to letter case; a value is everything
/// behind the first '=' of its line, blanks included, so any text written reads back unchanged.
class IniText {
public:
    explicit IniText(const QByteArray& bytes = {});

    /// The value of the first matching key in the first section that holds one, if any.
    std::optional<QString> value(const QString& section, const QString& key) const;

    /// Replaces the key's value where it stands, or appends the key behind the last key of its section, or
    /// the section to the text. Line breaks inside the names or the value become blanks.
    void setValue(const QString& section, const QString& key, const QString& value);

    QByteArray bytes() const;

private:
    struct Line {
        QByteArray text; // without its line end
        QByteArray end; // "\n", "\r\n", or empty for a last line without one
    };
    enum class Kind { Other, Section, Key };
    struct Parsed {
        Kind kind = Kind::Other;
        QString name; // section or key name, trimmed
        int valueStart = 0; // byte offset of the value in a key line
    };

    Parsed parse(std::size_t index) const;
    std::optional<std::size_t> findKey(const QString& section, const QString& key) const;
    void insertLine(std::size_t at, const QByteArray& text);

    std::vector<Line> lines_;
    QByteArray lineEnd_ = "\n";
};

} // namespace thumbrix::host
