#include "BatchReport.h"

#include "ProgramIcon.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace thumbrix::ui {

namespace {

constexpr int kShownLines = 12; // the list grows to this many lines, then scrolls

} // namespace

QString BatchReport::summaryText(const BatchOutcome& outcome)
{
    // Counts stand alone ("… : 3"), so the texts need no plural forms.
    QStringList lines;
    lines << tr("Converted: %1 of %2 files.").arg(outcome.converted).arg(outcome.accepted);
    if (outcome.stopped)
        lines << tr("Not converted because you stopped the conversion: %1.").arg(outcome.notStarted);
    if (!outcome.failures.isEmpty())
        lines << tr("Could not be converted: %1 (listed below).").arg(outcome.failures.size());
    if (!outcome.replaced.isEmpty())
        lines << tr("Replaced by a later file of the same output name: %1 (listed below).")
                     .arg(outcome.replaced.size());
    return lines.join(u'\n');
}

QString BatchReport::detailsText(const BatchOutcome& outcome)
{
    return (outcome.failures + outcome.replaced).join(u'\n');
}

QString BatchReport::replacedLine(const QString& earlier, const QString& later, const QString& output)
{
    return tr("%1: replaced within the drop by %2, which has the same output %3").arg(earlier, later, output);
}

BatchReport::BatchReport(const BatchOutcome& outcome, const QString& title, QWidget* parent)
    : QDialog(parent)
    , summary_(new QLabel(summaryText(outcome), this))
    , details_(new QPlainTextEdit(this))
{
    setWindowTitle(title);
    setWindowIcon(programIcon());
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    details_->setReadOnly(true);
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    details_->setLineWrapMode(QPlainTextEdit::NoWrap);
    details_->setPlainText(detailsText(outcome));
    details_->setVisible(!details_->document()->isEmpty());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(details_, 1);
    layout->addWidget(buttons);

    // As large as the list needs, up to a few lines and most of the screen; the rest scrolls.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(640, 480);
    const QFontMetrics metrics = details_->fontMetrics();
    int widest = 0;
    for (const QString& line : details_->toPlainText().split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int lines = std::min<int>(details_->document()->blockCount(), kShownLines);
    const int frame = 2 * details_->frameWidth() + 2 * int(details_->document()->documentMargin());
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int widestSummary = 0;
    for (const QString& line : summary_->text().split(u'\n'))
        widestSummary = std::max(widestSummary, summary_->fontMetrics().horizontalAdvance(line));
    summary_->setMinimumWidth(std::min(widestSummary, available.width() * 2 / 3));
    details_->setMinimumSize(std::min(widest + frame + scrollBar, available.width() * 2 / 3),
        std::min(lines * metrics.lineSpacing() + frame + scrollBar, available.height() / 2));
    setMaximumSize(available);
    resize(sizeHint().boundedTo(available));
}

} // namespace thumbrix::ui
