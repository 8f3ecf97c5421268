#pragma once

#include "host/Clock.h"
#include "host/PathSeparator.h"
#include "picture/DecodePlan.h"
#include "picture/PictureSurface.h"
#include "settings/Settings.h"

#include <QString>

#include <optional>

namespace thumbrix {

/// What became of one path handed to the conversion.
struct ConversionResult {
    enum class Outcome { Ignored, Converted, Failed };
    Outcome outcome = Outcome::Ignored;
    QString source;
    QString output; ///< the output file written, or the one that could not be written
    QString error; ///< for Failed: what went wrong, for a user to read
    QString note = {}; ///< for Converted: what the user should know all the same (an ignored profile)
};

/// Whether convertFile first asks keptOutput, or its caller has asked already.
enum class OutputCheck { First, Done };

/// Turns one picture file into one output file of the settings' format at `output`, named
/// already: loads it into `loadPic`, lets drawResized draw the result into `view` (a format that
/// keeps transparency is resized by resizeKeepingAlpha instead), and saves what the view then
/// holds. A file that cannot be read, or an output that cannot be written, fails this one
/// conversion and writes nothing.
ConversionResult convertFile(const QString& source, const QString& output, const Settings& settings,
    picture::PictureSurface& loadPic, picture::PictureSurface& view, OutputCheck check = OutputCheck::First);

/// How convertFile reads the source: the file opened, its header read, and the way it is read
/// decided for the method and the target size of `settings`.
picture::DecodePlan planConversion(const QString& source, const Settings& settings);

/// convertFile of a source planned already by planConversion; the plan is spent.
ConversionResult convertPlanned(picture::DecodePlan& plan, const QString& source, const QString& output,
    const Settings& settings, picture::PictureSurface& loadPic, picture::PictureSurface& view,
    OutputCheck check = OutputCheck::First);

/// Whether the output holds already what convertFile would write, as the stamp kept with it tells
/// (OutputStamp.h): then it is left as it is with the time of now, `view` holds its picture, and
/// the source is not read at all; the result is that of a conversion. Else nothing has changed.
std::optional<ConversionResult> keptOutput(const QString& source, const QString& output,
    const Settings& settings, const picture::PictureSurface& loadPic, picture::PictureSurface& view);

/// "path: reason", the line a user is shown for a failed conversion.
QString describeFailure(const ConversionResult& result);
/// "path: note", the line for a converted file with a note.
QString describeNote(const ConversionResult& result);

} // namespace thumbrix
