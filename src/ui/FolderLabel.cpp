/*
 * Keeps a folder's path as given and paints a display form of it, shortened afresh at each paint
 * to the width the label then has.
 */
#include "FolderLabel.h"

#include "host/FileName.h"

#include <QPainter>
#include <QStyle>

namespace thumbrix::ui {

FolderLabel::FolderLabel(QWidget* parent)
    : QLabel(parent)
{
}

void FolderLabel::setFolder(const QString& path)
{
    folder_ = path;
    const QString shown = host::displayFileName(path);
    setText(shown);
    setToolTip(shown);
    setAccessibleName(tr("Destination folder: %1").arg(shown));
}

QRect FolderLabel::textRoom() const
{
    // QLabel's indent is -1 until one is set; added as it is, it would start the text a pixel left
    // of the margin.
    const int indent = this->indent() > 0 ? this->indent() : 0;
    return contentsRect().adjusted(margin() + indent, margin(), -margin(), -margin());
}

QString FolderLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideLeft, textRoom().width());
}

void FolderLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(
        &painter, textRoom(), int(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
}

} // namespace thumbrix::ui
