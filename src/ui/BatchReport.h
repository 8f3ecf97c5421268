#pragma once

#include "ReportList.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class QLabel;

namespace thumbrix::ui {

/// What a drop (or a pick) came to, for the report at its end.
struct BatchOutcome {
    int accepted = 0; ///< files that were to be converted
    int converted = 0;
    /// Output files written, when fewer than the files converted: one that several files went to
    /// counts once.
    std::optional<int> written;
    bool stopped = false; ///< the user stopped it
    int notStarted = 0; ///< accepted files left out by the stop
    QList<FileLine> failures; ///< in the batch's order
    QList<FileLine> replaced; ///< files whose output a later file of the same batch replaced
    QList<FileLine> notes; ///< converted files the user should know of, each with why

    /// Whether files are named: failed ones, outputs that were replaced, or notes.
    bool namesFiles() const { return !failures.isEmpty() || !replaced.isEmpty() || !notes.isEmpty(); }
    /// Whether the user is told anything: a plain success needs no message.
    bool worthTelling() const { return stopped || namesFiles(); }
};

/// The report at the end of a batch: a short summary, and the files with their reasons in a
/// list under their folders that can be selected and copied. It is as tall as the list needs, up
/// to a few lines, and fits on the screen however long the list.
class BatchReport : public QDialog {
    Q_OBJECT
public:
    BatchReport(const BatchOutcome& outcome, const QString& title, QWidget* parent);

    /// The summary line(s), as the dialog shows them.
    static QString summaryText(const BatchOutcome& outcome);
    /// Why an output is not the file's: a later file of the batch replaced it.
    static QString replacedReason(const QString& later, const QString& output);

    QLabel* summary() const { return summary_; }
    ReportList* details() const { return details_; }

private:
    QLabel* summary_;
    ReportList* details_;
};

} // namespace thumbrix::ui
