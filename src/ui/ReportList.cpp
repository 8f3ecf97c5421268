#include "ReportList.h"

#include "host/PathSeparator.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace thumbrix::ui {

namespace {

// Which line of the list a block shows: its index, or -1 for a folder's heading.
constexpr int kLineProperty = QTextFormat::UserProperty;
// The folder a heading shows.
constexpr int kFolderProperty = QTextFormat::UserProperty + 1;

QString folderOf(const QString& path)
{
    const qsizetype cut = path.lastIndexOf(host::kPathSeparator);
    return cut < 0 ? QString() : path.left(cut + 1);
}

} // namespace

QString FileLine::whole() const
{
    return path + QStringLiteral(": ") + reason;
}

ReportList::ReportList(const QList<FileLine>& lines, QWidget* parent)
    : QTextEdit(parent)
    , lines_(lines)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere); // a long name breaks, never scrolls
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The folders in the order they first come, each with its files in the list's order.
    std::vector<QString> folders;
    std::map<QString, std::vector<int>> byFolder;
    for (int i = 0; i < lines_.size(); ++i) {
        const QString folder = folderOf(lines_[i].path);
        auto& files = byFolder[folder];
        if (files.empty())
            folders.push_back(folder);
        files.push_back(i);
    }

    QTextCursor cursor(document());
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    const QTextCharFormat plain;
    QTextBlockFormat file;
    file.setLeftMargin(2 * fontMetrics().averageCharWidth());
    // The first line takes the document's empty block; each later one starts a block of its own.
    bool first = true;
    const auto startLine = [&](const QTextBlockFormat& format) {
        if (first)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format);
        first = false;
    };
    for (const QString& folder : folders) {
        if (!folder.isEmpty()) {
            QTextBlockFormat format;
            format.setProperty(kLineProperty, -1);
            format.setProperty(kFolderProperty, folder);
            startLine(format);
            cursor.insertText(folder, heading);
        }
        for (const int i : byFolder[folder]) {
            QTextBlockFormat format = file;
            format.setProperty(kLineProperty, i);
            startLine(format);
            cursor.insertText(
                lines_[i].path.mid(folder.size()) + QStringLiteral(": ") + lines_[i].reason, plain);
        }
    }
    moveCursor(QTextCursor::Start);
}

QString ReportList::wholeText() const
{
    QStringList whole;
    for (const FileLine& line : lines_)
        whole << line.whole();
    return whole.join(u'\n');
}

int ReportList::heightFor(int width) const
{
    const std::unique_ptr<QTextDocument> laidOut(document()->clone());
    laidOut->setTextWidth(width - 2 * frameWidth());
    return int(std::ceil(laidOut->size().height())) + 2 * frameWidth();
}

QMimeData* ReportList::createMimeDataFromSelection() const
{
    // The lines the selection touches, each with its whole path; a folder's heading alone gives
    // the folder.
    const QTextCursor selection = textCursor();
    QTextBlock block = document()->findBlock(selection.selectionStart());
    const QTextBlock last = document()->findBlock(selection.selectionEnd());
    QStringList copied;
    QString folder;
    for (; block.isValid(); block = block.next()) {
        const int line = block.blockFormat().intProperty(kLineProperty);
        if (block.blockFormat().hasProperty(kLineProperty) && line >= 0)
            copied << lines_[line].whole();
        else if (folder.isEmpty())
            folder = block.blockFormat().stringProperty(kFolderProperty);
        if (block == last)
            break;
    }
    auto* data = new QMimeData;
    data->setText(copied.isEmpty() ? folder : copied.join(u'\n'));
    return data;
}

bool ReportList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // The whole path of the file under the pointer.
        auto* help = static_cast<QHelpEvent*>(event);
        const QTextBlock block = cursorForPosition(help->pos()).block();
        const int line = block.blockFormat().intProperty(kLineProperty);
        if (block.blockFormat().hasProperty(kLineProperty) && line >= 0)
            QToolTip::showText(help->globalPos(), lines_[line].path, viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QTextEdit::viewportEvent(event);
}

} // namespace thumbrix::ui
