#include "BatchReport.h"

#include "ProgramIcon.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace thumbrix::ui {

namespace {

constexpr int kShownLines = 12; // the list grows to this many lines, then scrolls

} // namespace

QString BatchReport::summaryText(const BatchOutcome& outcome)
{
    // Counts stand alone ("… : 3"), so the texts need no plural forms.
    QStringList lines;
    lines << tr("Converted: %1 of %2 files.").arg(outcome.converted).arg(outcome.accepted);
    if (outcome.written && *outcome.written != outcome.converted)
        lines << tr("Output files written: %1.").arg(*outcome.written);
    if (outcome.stopped)
        lines << tr("Not converted because you stopped the conversion: %1.").arg(outcome.notStarted);
    if (!outcome.failures.isEmpty())
        lines << tr("Could not be converted: %1 (listed below).").arg(outcome.failures.size());
    if (!outcome.replaced.isEmpty())
        lines << tr("Replaced by a later file of the same output name: %1 (listed below).")
                     .arg(outcome.replaced.size());
    return lines.join(u'\n');
}

QString BatchReport::replacedReason(const QString& later, const QString& output)
{
    return tr("replaced within the drop by %1, which has the same output %2").arg(later, output);
}

BatchReport::BatchReport(const BatchOutcome& outcome, const QString& title, QWidget* parent)
    : QDialog(parent)
    , summary_(new QLabel(summaryText(outcome), this))
    , details_(new ReportList(outcome.failures + outcome.replaced + outcome.notes, this))
{
    setWindowTitle(title);
    setWindowIcon(programIcon());
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details_->setVisible(outcome.namesFiles());
    details_->setAccessibleName(tr("Files named in the report"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(details_, 1);
    layout->addWidget(buttons);

    // As wide as the longest line needs and as tall as the lines need at that width, up to a few
    // lines and part of the screen; longer lines wrap, more lines scroll.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(640, 480);
    int widestSummary = 0;
    for (const QString& line : summary_->text().split(u'\n'))
        widestSummary = std::max(widestSummary, summary_->fontMetrics().horizontalAdvance(line));
    summary_->setMinimumWidth(std::min(widestSummary, available.width() * 2 / 3));
    if (details_->isVisibleTo(this)) {
        const std::unique_ptr<QTextDocument> unwrapped(details_->document()->clone());
        unwrapped->setTextWidth(-1);
        const int frame = 2 * details_->frameWidth();
        const int widest = available.width() * 2 / 3;
        int width = std::min(int(std::ceil(unwrapped->idealWidth())) + frame, widest);
        const int tallest = std::min(kShownLines * details_->fontMetrics().lineSpacing()
                + 2 * int(details_->document()->documentMargin()) + frame,
            available.height() / 2);
        // A list that scrolls shows its scroll bar beside the lines: without room for it every
        // line that just fitted would wrap its last characters onto a line of their own.
        if (details_->heightFor(width) > tallest)
            width = std::min(
                width + details_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, details_),
                widest);
        const QSize list(width, std::min(details_->heightFor(width), tallest));
        details_->setMinimumSize(list);
        details_->setPreferredSize(list);
    }
    setMaximumSize(available);
    // The wrapped summary's height at the width the dialog takes, so that no spare height goes
    // to the list.
    const int width = sizeHint().width();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : sizeHint().height();
    resize(QSize(width, height).boundedTo(available));
}

} // namespace thumbrix::ui
