#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;

namespace thumbrix::ui {

/// What a drop (or a pick) came to, for the report at its end.
struct BatchOutcome {
    int accepted = 0; ///< files that were to be converted
    int converted = 0;
    bool stopped = false; ///< the user stopped it
    int notStarted = 0; ///< accepted files left out by the stop
    QStringList failures; ///< "path: reason", in the batch's order
    QStringList replaced; ///< outputs that a later file of the same batch replaced
    QStringList notes; ///< "path: note" of converted files the user should know of (each says why)

    /// Whether files are named: failed ones, outputs that were replaced, or notes.
    bool namesFiles() const { return !failures.isEmpty() || !replaced.isEmpty() || !notes.isEmpty(); }
    /// Whether the user is told anything: a plain success needs no message.
    bool worthTelling() const { return stopped || namesFiles(); }
};

/// The report at the end of a batch: a short summary, and the files with their reasons in a
/// scrollable list that can be selected and copied. It fits on the screen however long the list.
class BatchReport : public QDialog {
    Q_OBJECT
public:
    BatchReport(const BatchOutcome& outcome, const QString& title, QWidget* parent);

    /// The summary line(s) and the list, as the dialog shows them.
    static QString summaryText(const BatchOutcome& outcome);
    static QString detailsText(const BatchOutcome& outcome);
    /// The line for an output that a later file of the batch replaced.
    static QString replacedLine(const QString& earlier, const QString& later, const QString& output);

    QLabel* summary() const { return summary_; }
    QPlainTextEdit* details() const { return details_; }

private:
    QLabel* summary_;
    QPlainTextEdit* details_;
};

} // namespace thumbrix::ui
