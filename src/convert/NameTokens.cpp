#include "NameTokens.h"

#include <array>

namespace thumbrix {

namespace {

QString two(int v)
{
    return QStringLiteral("%1").arg(v % 100, 2, 10, QChar(u'0'));
}

QString four(int v)
{
    return QStringLiteral("%1").arg(v, 4, 10, QChar(u'0'));
}

// Built from the date's fields: Qt's own format letters mean other things than ours.
QString dateTimeText(const QString& token, const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    const QString yy = two(d.year()), yyyy = four(d.year()), mm = two(d.month()), dd = two(d.day());
    const QString hh = two(t.hour()), nn = two(t.minute()), ss = two(t.second());
    if (token == u"$date")
        return yy + mm + dd;
    if (token == u"$date1")
        return yy + '.' + mm + '.' + dd;
    if (token == u"$date2")
        return yy + '-' + mm + '-' + dd;
    if (token == u"$date3")
        return yyyy + mm + dd;
    if (token == u"$date4")
        return yyyy + '.' + mm + '.' + dd;
    if (token == u"$date5")
        return yyyy + '-' + mm + '-' + dd;
    if (token == u"$time")
        return hh + '-' + nn + '-' + ss;
    if (token == u"$time1")
        return hh + '-' + nn;
    if (token == u"$time2")
        return hh + '.' + nn + '.' + ss;
    if (token == u"$time3")
        return hh + '.' + nn;
    return yy + mm + dd + '-' + hh + nn; // $datetime
}

} // namespace

QString expandNamePart(const QString& part, const NameContext& context, bool& joined)
{
    static const std::array<QString, 11> clockTokens {
        QStringLiteral("$date"),
        QStringLiteral("$date1"),
        QStringLiteral("$date2"),
        QStringLiteral("$date3"),
        QStringLiteral("$date4"),
        QStringLiteral("$date5"),
        QStringLiteral("$time"),
        QStringLiteral("$time1"),
        QStringLiteral("$time2"),
        QStringLiteral("$time3"),
        QStringLiteral("$datetime"),
    };
    const QString lower = part.toLower();
    joined = false;
    for (const QString& token : clockTokens) {
        if (lower == token) {
            joined = true;
            return dateTimeText(token, context.clock());
        }
    }
    if (lower == u"$sizew") {
        joined = true;
        return QString::number(context.width);
    }
    if (lower == u"$sizeh") {
        joined = true;
        return QString::number(context.height);
    }
    return lower;
}

} // namespace thumbrix
