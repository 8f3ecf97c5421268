#pragma once

#include "PictureReader.h"
#include "RowSource.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

namespace thumbrix::picture {

class ColourConversion;

/// What turns one picture's pixels into sRGB, chosen from its embedded profile and its colour
/// model once, after the reader and before the fit. Pixels that are sRGB already (no profile, or
/// one that gives sRGB's own numbers) go through nothing and keep their exact bytes.
struct ColourStep {
    std::shared_ptr<const ColourConversion> conversion; ///< none: the pixels stay as they are
    QString note; ///< why an embedded profile was ignored, for the user; empty otherwise

    bool changesPixels() const { return conversion != nullptr; }
};

/// The step for pixels of `model` with the embedded ICC profile `iccProfile` (empty: none). CMYK
/// pixels always take a step: through their profile, or, without a usable one, the plain formula
/// that takes the inks at their face value. A profile that cannot be opened, or one for another
/// colour model, is ignored with a note. Steps are kept for the most recent profiles, so that a
/// batch makes one transform for each; they are shared by every thread. Throws std::bad_alloc
/// when memory runs short.
ColourStep colourStepFor(const QByteArray& iccProfile, ColourModel model);

/// Rows of `rows` (of the model the step was made for) turned into sRGB as they are read, the
/// spare or alpha byte kept; the rows themselves when the step changes nothing.
std::unique_ptr<RowSource> colouredRows(std::unique_ptr<RowSource> rows, const ColourStep& step);

/// A whole picture through the step: RGB32 or ARGB32 (kept as it is, the alpha untouched) for RGB
/// pixels, Grayscale8 or RGB32 for grey, RGB32 holding the four inks for CMYK; RGB32 or ARGB32
/// comes out. The picture itself when the step changes nothing. Throws std::bad_alloc when memory
/// runs short.
QImage colouredPicture(QImage picture, const ColourStep& step);

} // namespace thumbrix::picture
