#include "ConvertPicture.h"

#include "OutputChoice.h"
#include "OutputName.h"
#include "OutputStamp.h"
#include "QtMessages.h"
#include "ResampleSettings.h"
#include "ResizeKeepingAlpha.h"
#include "picture/AlphaOver.h"
#include "picture/BmpWriter.h"
#include "picture/IcoReader.h"
#include "host/FileName.h"
#include "picture/PictureChannels.h"
#include "picture/PictureDecoder.h"
#include "picture/PictureKeepingAlpha.h"
#include "picture/PictureLimits.h"
#include "picture/PictureRows.h"
#include "picture/PictureWriter.h"
#include "resample/FitSize.h"
#include "resample/DrawResized.h"

#include <QBuffer>
#include <QCoreApplication>

#include <algorithm>
#include <new>

namespace thumbrix {

namespace {

QString notEnoughMemory()
{
    // A huge file or picture among many at once: this one fails, the rest go on.
    return QCoreApplication::translate("convert", "there is not enough memory to convert it");
}

ConversionResult outOfMemory(const QString& source, const QString& output)
{
    return { ConversionResult::Outcome::Failed, source, output, notEnoughMemory() };
}

// The averaging method takes the rows of a plan made for rows into the filter one by one, without
// the picture ever being whole in memory; the result is the same to the byte. False when the plan
// has no rows; `failure` is set when it has but they could not be read to their end.
bool drawStreamed(picture::DecodePlan& plan, const Settings& settings, picture::PictureSurface& loadPic,
    picture::PictureSurface& view, QString& failure, QString& note)
{
    picture::PictureRows opened = picture::rowsOf(plan);
    if (!opened.refusal.isEmpty()) {
        failure = opened.refusal;
        return true;
    }
    if (!opened.rows)
        return false;
    note = opened.colourNote;
    opened.rows = picture::opaqueRows(std::move(opened.rows), loadPic.background());
    const RowLayout layout = rowLayoutFor(opened.transformation, opened.rows->bottomUp());
    // LoadPic takes the picture's size only: its pixels never were in memory at once.
    loadPic.setPicture(QImage(), uprightSize(opened.rows->storedSize(), layout));
    if (!drawResizedRows(targetSize(settings), settings.rate, *opened.rows, layout, view))
        failure = opened.rows->error().isEmpty() ? notEnoughMemory() : opened.rows->error();
    return true;
}

// A name the system would cut at its first NUL (convertOrThrow says why).
bool holdsNul(const QString& source, const QString& output)
{
    return source.contains(QChar(u'\0')) || output.contains(QChar(u'\0'));
}

// The largest output judged for keeping (a little over 2 megapixels): it is read whole and its
// picture made before the batch's memory budget is asked, so larger ones are converted as ever.
constexpr qint64 kLargestKeptOutput = qint64(16) << 20;

// What an output file holds, as the view shows it: with its transparency where it has any (of an
// icon, its picture of the target's larger side).
QImage shownPicture(const Settings& settings, const QByteArray& bytes, const QString& output, QRgb background)
{
    const picture::OutputFormat format = outputFormatOf(settings);
    if (format == picture::OutputFormat::Bmp)
        return picture::decodeBmp24(bytes);
    if (!picture::keepsAlpha(format))
        return picture::decodePicture(bytes, background).image;
    if (format == picture::OutputFormat::Ico) {
        QBuffer file;
        file.setData(bytes);
        file.open(QIODevice::ReadOnly);
        const std::unique_ptr<picture::PictureReader> icon = picture::openIcon(file, shownIconSide(settings));
        const QImage image = icon->readWhole();
        return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
    }
    picture::PictureWithAlpha read = picture::loadPictureKeepingAlpha(output);
    if (!read.ok() || read.alpha.isNull())
        return read.overWhite;
    return picture::pictureWithAlpha(read.overWhite, read.alpha);
}

bool keptOrThrow(
    const OutputStamp& stamp, const QString& output, const Settings& settings, picture::PictureSurface& view)
{
    if (!stamp.usable())
        return false;
    const host::ExistingFile there(output, kOutputStampName);
    if (there.attribute().isEmpty())
        return false;
    const auto bytes = there.bytes(kLargestKeptOutput);
    if (!bytes || !stamp.stamps(there.attribute(), *bytes))
        return false;
    QImage picture = shownPicture(settings, *bytes, output, view.background());
    if (picture.isNull() || !there.keep())
        return false;
    view.setPicture(std::move(picture));
    view.refresh();
    return true;
}

ConversionResult convertOrThrow(const QString& source, const QString& output, const Settings& settings,
    picture::PictureSurface& loadPic, picture::PictureSurface& view, OutputCheck check,
    picture::DecodePlan* planned)
{
    using Outcome = ConversionResult::Outcome;
    // The system ends a name at its first NUL: the cut name could be another file, even the
    // source itself (a prefix "photo.jpg" + NUL + "x" in a hand-edited settings file).
    if (source.contains(QChar(u'\0')))
        return { Outcome::Failed, source, output,
            QCoreApplication::translate("convert", "its name holds a NUL character, which no file name may hold") };
    if (const auto refused = refusedNameParts(settings))
        return { Outcome::Failed, source, output, *refused };
    if (output.contains(QChar(u'\0')))
        return { Outcome::Failed, source, output,
            QCoreApplication::translate("convert",
                "the name of its output holds a NUL character (from the prefix, the suffix or the folder of the "
                "settings), which no file name may hold") };
    // The last picture goes before the next is read: two at once would need twice the memory.
    loadPic.setPicture(QImage());
    // Only a hand-edited settings file can ask for more; refused before any memory is taken.
    if (!picture::fitsPictureLimits(std::max(settings.width, 1), std::max(settings.height, 1)))
        return { Outcome::Failed, source, output,
            QCoreApplication::translate(
                "convert", "the target size of %1 × %2 pixels is larger than a picture may be")
                .arg(settings.width)
                .arg(settings.height) };

    // Taken before the source is read: a change while it is read shows in the next run's stamp.
    const OutputStamp stamp(source, settings, loadPic.background());
    if (check == OutputCheck::First && keptOrThrow(stamp, output, settings, view))
        return { Outcome::Converted, source, output, {} };

    const OutputChoice choice = outputChoiceOf(settings);
    QByteArray bytes;
    QString note;
    if (picture::keepsAlpha(choice.format)) {
        // The colours and the alpha are read and resized side by side, by a reading of their own.
        AlphaKeptOutput made
            = encodeKeepingAlpha(source, settings, choice.format, choice.quality, choice.iconSizes);
        if (!made.ok())
            return { Outcome::Failed, source, output, made.error };
        bytes = std::move(made.bytes);
        note = made.note;
        view.setPicture(std::move(made.picture));
    } else {
        picture::DecodePlan plan = planned ? std::move(*planned) : planConversion(source, settings);
        const Method method = resampleMethod(settings);
        QString failure;
        if (method == Method::Plain || !drawStreamed(plan, settings, loadPic, view, failure, note)) {
            picture::LoadedPicture picture = picture::decodePlanned(plan, loadPic.background());
            if (!picture.ok())
                return { Outcome::Failed, source, output, picture.error };
            note = picture.note;
            loadPic.setPicture(std::move(picture.image), picture.fullSize);
            if (!drawResized(targetSize(settings), method, settings.rate, loadPic, view))
                return outOfMemory(source, output);
        }
        if (!failure.isEmpty())
            return { Outcome::Failed, source, output, failure };
        if (choice.format == picture::OutputFormat::Jpeg) {
            picture::EncodedPicture encoded = picture::encodePicture(choice.format, view.image(), choice.quality);
            if (!encoded.ok())
                return { Outcome::Failed, source, output, encoded.error };
            bytes = std::move(encoded.bytes);
            // The view shows the picture as written, as it shows a kept output's.
            if (QImage written = shownPicture(settings, bytes, output, view.background()); !written.isNull())
                view.setPicture(std::move(written));
        } else {
            bytes = picture::encodeBmp24(view.image());
        }
    }

    // A conversion with something to tell is not stamped: it is made, and told, on every run.
    const bool quiet = note.isEmpty() && !qtMessagesCaught();
    if (const auto error = picture::saveOutputFile(
            bytes, output, quiet ? stamp.attributeFor(bytes) : host::FileAttribute { kOutputStampName, {} }))
        return { Outcome::Failed, source, output,
            QCoreApplication::translate("convert", "cannot write %1: %2")
                .arg(host::displayFileName(output), *error) };
    view.refresh();
    return { Outcome::Converted, source, output, {}, note };
}

} // namespace

picture::DecodePlan planConversion(const QString& source, const Settings& settings)
{
    if (resampleMethod(settings) == Method::Averaging)
        return picture::planDecode(source, { true });
    // The plain stretch never needs more than twice the output's pixels each way: a picture may be
    // read reduced as long as it stays at least that large.
    return picture::planDecode(source, { false, [&settings](QSize full) {
        const FittedSize fit = fitSize(targetSize(settings), float(full.width()), float(full.height()));
        return QSize(2 * fit.tw, 2 * fit.th);
    } });
}

ConversionResult convertFile(const QString& source, const QString& output, const Settings& settings,
    picture::PictureSurface& loadPic, picture::PictureSurface& view, OutputCheck check)
{
    try {
        return convertOrThrow(source, output, settings, loadPic, view, check, nullptr);
    } catch (const std::bad_alloc&) {
        return outOfMemory(source, output);
    }
}

ConversionResult convertPlanned(picture::DecodePlan& plan, const QString& source, const QString& output,
    const Settings& settings, picture::PictureSurface& loadPic, picture::PictureSurface& view, OutputCheck check)
{
    try {
        return convertOrThrow(source, output, settings, loadPic, view, check, &plan);
    } catch (const std::bad_alloc&) {
        return outOfMemory(source, output);
    }
}

std::optional<ConversionResult> keptOutput(const QString& source, const QString& output,
    const Settings& settings, const picture::PictureSurface& loadPic, picture::PictureSurface& view)
{
    // What convertFile refuses before it reads anything is left to it.
    if (holdsNul(source, output) || refusedNameParts(settings)
        || !picture::fitsPictureLimits(std::max(settings.width, 1), std::max(settings.height, 1)))
        return std::nullopt;
    try {
        if (keptOrThrow(OutputStamp(source, settings, loadPic.background()), output, settings, view))
            return ConversionResult { ConversionResult::Outcome::Converted, source, output, {} };
    } catch (const std::bad_alloc&) {
        // Judged again, and said, by the conversion itself.
    }
    return std::nullopt;
}

QString describeFailure(const ConversionResult& result)
{
    return host::displayFileName(result.source) + QStringLiteral(": ") + result.error;
}

QString describeNote(const ConversionResult& result)
{
    return host::displayFileName(result.source) + QStringLiteral(": ") + result.note;
}

} // namespace thumbrix
