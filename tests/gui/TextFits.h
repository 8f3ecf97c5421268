#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>

// Every label and button under `root` whose text, at its own font, is wider than the room the
// control gives it; `except` names controls whose text may be cut (a folder path).
inline QStringList textsThatDoNotFit(QWidget* root, const QList<QWidget*>& except = {})
{
    QStringList cut;
    const auto check = [&](QWidget* w, const QString& text, int room) {
        const int needed = w->fontMetrics().horizontalAdvance(text);
        if (needed > room)
            cut << QStringLiteral("%1 needs %2, has %3").arg(text).arg(needed).arg(room);
    };
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (except.contains(l) || l->text().isEmpty())
            continue;
        const int indent = l->indent() > 0 ? l->indent() : 0;
        check(l, l->text(), l->contentsRect().width() - 2 * l->margin() - indent);
    }
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (except.contains(b) || b->text().isEmpty())
            continue;
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        const QStyle::SubElement contents = qobject_cast<QRadioButton*>(b) ? QStyle::SE_RadioButtonContents
            : qobject_cast<QCheckBox*>(b)                                  ? QStyle::SE_CheckBoxContents
                                                                           : QStyle::SE_PushButtonContents;
        check(b, b->text(), b->style()->subElementRect(contents, &option, b).width());
    }
    return cut;
}
