/*
 * Turns a prefix or suffix setting into text for a file name. The lowercased part is compared as a
 * whole with a table of date and time tokens, then with the two size tokens. What matches none
 * comes back as lowercased literal text, and joined tells the caller which of the two happened.
 */
#include "NameTokens.h"

namespace thumbrix {

namespace {

QString two(int v)
{
    // The remainder keeps the last two digits, so year 2025 gives 25, and the zero fill turns
    // month 3 into 03.
    return QStringLiteral("%1").arg(v % 100, 2, 10, QChar(u'0'));
}

QString four(int v)
{
    // Four is a minimum width: 987 becomes 0987.
    return QStringLiteral("%1").arg(v, 4, 10, QChar(u'0'));
}

// Each text is built from the date's fields: Qt's own format letters mean other things than ours.
struct DateTimeToken {
    const char16_t* token;
    QString (*text)(const QDate& d, const QTime& t);
};

QString yy(const QDate& d)
{
    return two(d.year());
}
QString mm(const QDate& d)
{
    return two(d.month());
}
QString dd(const QDate& d)
{
    return two(d.day());
}
QString hh(const QTime& t)
{
    return two(t.hour());
}
QString nn(const QTime& t)
{
    return two(t.minute());
}
QString ss(const QTime& t)
{
    return two(t.second());
}

// In the order they are compared.
const DateTimeToken kDateTimeTokens[] = {
    { u"$date", [](const QDate& d, const QTime&) { return yy(d) + mm(d) + dd(d); } },
    { u"$date1", [](const QDate& d, const QTime&) { return yy(d) + '.' + mm(d) + '.' + dd(d); } },
    { u"$date2", [](const QDate& d, const QTime&) { return yy(d) + '-' + mm(d) + '-' + dd(d); } },
    { u"$date3", [](const QDate& d, const QTime&) { return four(d.year()) + mm(d) + dd(d); } },
    { u"$date4", [](const QDate& d, const QTime&) { return four(d.year()) + '.' + mm(d) + '.' + dd(d); } },
    { u"$date5", [](const QDate& d, const QTime&) { return four(d.year()) + '-' + mm(d) + '-' + dd(d); } },
    { u"$time", [](const QDate&, const QTime& t) { return hh(t) + '-' + nn(t) + '-' + ss(t); } },
    { u"$time1", [](const QDate&, const QTime& t) { return hh(t) + '-' + nn(t); } },
    { u"$time2", [](const QDate&, const QTime& t) { return hh(t) + '.' + nn(t) + '.' + ss(t); } },
    { u"$time3", [](const QDate&, const QTime& t) { return hh(t) + '.' + nn(t); } },
    { u"$datetime",
        [](const QDate& d, const QTime& t) { return yy(d) + mm(d) + dd(d) + '-' + hh(t) + nn(t); } },
};

} // namespace

QString expandNamePart(const QString& part, const NameContext& context, bool& joined)
{
    const QString lower = part.toLower();
    // Set ahead for the token returns below; the literal fallthrough clears it.
    joined = true;
    for (const DateTimeToken& token : kDateTimeTokens) {
        // Equality, not a prefix test: $date1 does not stop at $date, and a token with text around
        // it is not expanded.
        if (lower == token.token) {
            // Date and time come from the same reading, so $datetime cannot mix two days at
            // midnight.
            const QDateTime now = context.clock(); // read once, at this moment
            return token.text(now.date(), now.time());
        }
    }
    if (lower == u"$sizew")
        return QString::number(context.width);
    if (lower == u"$sizeh")
        return QString::number(context.height);
    joined = false;
    return lower;
}

} // namespace thumbrix
