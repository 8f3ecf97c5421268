/*
 * Turns the settings into the output's format and sizes, keeping only the values that the chosen
 * format uses.
 */
#include "OutputChoice.h"

#include "settings/IconSizes.h"

#include <algorithm>

namespace thumbrix {

picture::OutputFormat outputFormatOf(const Settings& settings)
{
    return picture::outputFormatNamed(settings.format);
}

int shownIconSide(const Settings& settings)
{
    // The 1 keeps the side positive: 48 by 64 gives 64, while 0 by 0 still gives 1.
    return std::max({ settings.width, settings.height, 1 });
}

QSize shownSizeOf(const Settings& settings)
{
    if (outputFormatOf(settings) == picture::OutputFormat::Ico)
        return { shownIconSide(settings), shownIconSide(settings) };
    return { settings.width, settings.height };
}

bool hasQuality(picture::OutputFormat format)
{
    return format == picture::OutputFormat::Jpeg || format == picture::OutputFormat::Webp;
}

OutputChoice outputChoiceOf(const Settings& settings)
{
    OutputChoice choice;
    choice.format = outputFormatOf(settings);
    // Other formats stay at quality 0, so their choices compare equal whatever Quality says; for a
    // JPEG, 150 becomes 100.
    if (hasQuality(choice.format))
        choice.quality = std::clamp(settings.quality, 1, 100);
    if (choice.format == picture::OutputFormat::Ico)
        choice.iconSizes = iconSizesIn(settings.iconSizes);
    return choice;
}

} // namespace thumbrix
