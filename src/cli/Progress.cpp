#include "Progress.h"

#include "host/FileName.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace thumbrix::cli {

namespace {

QString duration(double seconds)
{
    const long total = std::lrint(seconds);
    const long h = total / 3600, m = total / 60 % 60, s = total % 60;
    const QString mmss
        = QStringLiteral("%1:%2").arg(m, h > 0 ? 2 : 1, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'));
    return h > 0 ? QStringLiteral("%1:%2").arg(h).arg(mmss) : mmss;
}

// Often enough to look alive, seldom enough to cost nothing beside the conversions.
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

} // namespace

QString escapedControls(const QString& text)
{
    const auto isControl
        = [](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0); };
    // The marks, embeddings, overrides and isolates that reorder what follows them on the line.
    const auto isBidiControl = [](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    };
    if (std::none_of(text.begin(), text.end(), [&](QChar c) { return isControl(c) || isBidiControl(c); }))
        return text;
    QString shown;
    for (const QChar c : text) {
        if (isControl(c))
            shown
                += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else if (isBidiControl(c))
            shown += QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper();
        else
            shown += c;
    }
    return shown;
}

QString progressLine(std::size_t done, std::size_t total, double elapsedSeconds)
{
    QString line = QCoreApplication::translate("cli", "%1/%2 files").arg(done).arg(total);
    if (done == 0 || elapsedSeconds <= 0)
        return line;
    const double rate = double(done) / elapsedSeconds;
    return line
        + QCoreApplication::translate("cli", ", %1 files/s, %2 left")
              .arg(rate, 0, 'f', 1)
              .arg(duration(double(total - done) / rate));
}

Report::Report(bool quiet, bool showProgress)
    : quiet_(quiet)
    , showProgress_(showProgress && !quiet)
    , start_(std::chrono::steady_clock::now()) // files are converted while they are still being found
    , lastDrawn_(start_) // a walk shows its count only once it takes a while
{
}

Report::~Report()
{
    endProgress();
}

void Report::written(const QString& path)
{
    // The name's own bytes, so that the list can feed other programs.
    if (!quiet_)
        write(stdout, host::fileNameToBytes(path));
}

void Report::failed(const QString& line)
{
    write(stderr, (QStringLiteral("thumbrix-convert: ") + escapedControls(line)).toUtf8());
}

void Report::note(const QString& line)
{
    if (!quiet_)
        write(stderr, (QStringLiteral("thumbrix-convert: ") + escapedControls(line)).toUtf8());
}

void Report::found(std::size_t files)
{
    const auto now = std::chrono::steady_clock::now();
    if (!showProgress_ || now - lastDrawn_ < kRedrawInterval)
        return;
    lastDrawn_ = now;
    const QByteArray line = QCoreApplication::translate("cli", "%1 files found so far").arg(files).toUtf8();
    const QByteArray drawn = '\r' + line + QByteArray(std::max<qsizetype>(drawnWidth_ - line.size(), 0), ' ');
    std::fwrite(drawn.constData(), 1, std::size_t(drawn.size()), stderr);
    std::fflush(stderr);
    drawnWidth_ = drawn.size() - 1;
}

void Report::startProgress(std::size_t total)
{
    clearProgress(); // the walk's count
    if (!showProgress_ || total == 0)
        return;
    active_ = true;
    total_ = total;
    drawProgress();
}

void Report::advance()
{
    ++done_; // also while the files are still being found
    if (!active_)
        return;
    if (done_ == total_ || std::chrono::steady_clock::now() - lastDrawn_ >= kRedrawInterval)
        drawProgress();
}

void Report::endProgress()
{
    if (!active_)
        return;
    clearProgress();
    active_ = false;
}

void Report::write(std::FILE* stream, const QByteArray& line)
{
    clearProgress();
    const QByteArray bytes = line + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    if (active_) {
        // The line goes to the terminal before the progress line comes back below it.
        std::fflush(stream);
        drawProgress();
    }
}

void Report::clearProgress()
{
    if (drawnWidth_ == 0)
        return;
    // Blanks rather than an erase sequence, which not every terminal knows.
    const QByteArray blank = '\r' + QByteArray(drawnWidth_, ' ') + '\r';
    std::fwrite(blank.constData(), 1, std::size_t(blank.size()), stderr);
    drawnWidth_ = 0;
}

void Report::drawProgress()
{
    lastDrawn_ = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(lastDrawn_ - start_).count();
    const QByteArray line = progressLine(done_, total_, elapsed).toUtf8();
    // Blanks cover what is left of a longer line drawn before.
    const QByteArray drawn = '\r' + line + QByteArray(std::max<qsizetype>(drawnWidth_ - line.size(), 0), ' ');
    std::fflush(stdout);
    std::fwrite(drawn.constData(), 1, std::size_t(drawn.size()), stderr);
    std::fflush(stderr);
    drawnWidth_ = drawn.size() - 1;
}

} // namespace thumbrix::cli
