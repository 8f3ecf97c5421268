#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdio>

namespace thumbrix::cli {

/// The text with every control character shown as \xHH, so that no name drives the terminal (an
/// escape sequence, a carriage return over the line before).
QString escapedControls(const QString& text);

/// "37/4200 files, 12.3 files/s, 5:38 left": the rate and the time left once a file is done.
QString progressLine(std::size_t done, std::size_t total, double elapsedSeconds);

/// What the converter tells its user: written files on standard output, failures and notes on
/// standard error, and, when standard error is a terminal, one progress line kept in place
/// below them. Quiet keeps only the failures.
class Report {
public:
    Report(bool quiet, bool showProgress);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    void written(const QString& path);
    /// A text for people, names as host::displayFileName shows them; its control characters are
    /// shown escaped.
    void failed(const QString& line);
    void note(const QString& line);

    /// "1200 files found so far", while a walk runs (and the first files convert), when progress
    /// shows at all.
    void found(std::size_t files);
    /// Once every file is known: "done/total files" from here on.
    void startProgress(std::size_t total);
    /// One file is done.
    void advance();
    void endProgress();

private:
    void write(std::FILE* stream, const QByteArray& line);
    void clearProgress();
    void drawProgress();

    bool quiet_;
    bool showProgress_;
    bool active_ = false;
    std::size_t done_ = 0;
    std::size_t total_ = 0;
    qsizetype drawnWidth_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_;
};

} // namespace thumbrix::cli
