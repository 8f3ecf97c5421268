#pragma once

#include "picture/DecodePlan.h"
#include "picture/OutputFormat.h"
#include "settings/Settings.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

namespace thumbrix {

/// A source resized for outputs that keep its transparency.
struct AlphaKeptPictures {
    /// One per target asked for: ARGB32 (straight alpha) when the source has an alpha channel,
    /// else RGB32 and exactly the picture a BMP output holds.
    std::vector<QImage> pictures;
    QString error; ///< why the source could not be read or resized; empty on success
    QString note = {}; ///< what the user should know all the same (an ignored profile)

    bool ok() const { return error.isEmpty(); }
};

/// Reads the source and resizes it by the settings' method and rate: to the settings' fitted size
/// when `sides` is empty, else into a square of each side, keeping its aspect (the pictures of an
/// icon, each made from the source, never from another). The averaging method reads the source
/// once for all sides; the plain stretch once for each, at the reduced size that side allows, so
/// that each picture is the one an output of its size holds. Colours are weighted by
/// their alpha (premultiplied), so transparent ones never bleed; laid over white, the result of
/// either method is the BMP output's within one level. Throws std::bad_alloc when memory runs short.
AlphaKeptPictures resizeKeepingAlpha(
    const QString& source, const Settings& settings, const std::vector<int>& sides = {});

/// The same for a source planned already by planConversion (ConvertPicture.h); the plan is spent.
/// The plain stretch plans each side of an icon afresh.
AlphaKeptPictures resizeKeepingAlpha(picture::DecodePlan& plan, const QString& source,
    const Settings& settings, const std::vector<int>& sides = {});

/// The sides of the pictures of an icon output: the larger side of the target size and every
/// listed side, each once, smallest first.
std::vector<int> iconSides(const Settings& settings, const std::vector<int>& listed);

/// An output file of a format that keeps transparency, made from one source.
struct AlphaKeptOutput {
    QByteArray bytes; ///< the whole file
    QImage picture; ///< what it holds (of an icon, its picture of the target's larger side), to be shown
    QString error; ///< why it could not be made; empty on success
    QString note = {};

    bool ok() const { return error.isEmpty(); }
};

/// The PNG, WebP or icon file for the source: PNG and WebP at the fitted size (WebP at
/// `quality`, lossless at 100), an icon with a picture of each side of iconSides(settings,
/// iconSizes), each fitted inside its square with transparent margins; an icon side above 256 is
/// refused before the source is read. Throws std::bad_alloc when memory runs short.
AlphaKeptOutput encodeKeepingAlpha(const QString& source, const Settings& settings,
    picture::OutputFormat format, int quality, const std::vector<int>& iconSizes = {});

} // namespace thumbrix
