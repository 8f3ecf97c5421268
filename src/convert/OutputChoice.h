#pragma once

#include "picture/OutputFormat.h"
#include "settings/Settings.h"

#include <QSize>

#include <vector>

namespace thumbrix {

/// The kind of output file the settings ask for, with only what changes that kind's bytes.
struct OutputChoice {
    picture::OutputFormat format = picture::OutputFormat::Bmp;
    int quality = 0; ///< 1 to 100 for JPEG and WebP; 0 for the formats that have none
    std::vector<int> iconSizes; ///< for an icon: the listed sides (settings' IconSizes); else empty

    friend bool operator==(const OutputChoice&, const OutputChoice&) = default;
};

/// The format the settings' Format names: any word it does not know is BMP.
picture::OutputFormat outputFormatOf(const Settings& settings);

/// The whole choice: Quality limited to 1..100, the IconSizes words that name a side.
OutputChoice outputChoiceOf(const Settings& settings);

/// The side of the icon picture that the view shows: the target's larger side.
int shownIconSide(const Settings& settings);

/// The size of the picture the view shows at most: the target size, for an icon its square.
QSize shownSizeOf(const Settings& settings);

/// Whether the format is written at a quality.
bool hasQuality(picture::OutputFormat format);

} // namespace thumbrix
