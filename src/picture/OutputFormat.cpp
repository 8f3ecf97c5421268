/*
 * Ties each output format to its word, extension and alpha flag in one table, which the public
 * functions search from the top by enum value or by word.
 */
#include "OutputFormat.h"

#include <array>

namespace thumbrix::picture {

namespace {

struct FormatEntry {
    OutputFormat format;
    const char16_t* name;
    const char16_t* extension;
    bool keepsAlpha;
};

constexpr std::array<FormatEntry, 5> kFormats { {
    { OutputFormat::Bmp, u"bmp", u".bmp", false },
    { OutputFormat::Png, u"png", u".png", true },
    { OutputFormat::Jpeg, u"jpg", u".jpg", false },
    { OutputFormat::Webp, u"webp", u".webp", true },
    { OutputFormat::Ico, u"ico", u".ico", true },
} };

const FormatEntry& entryOf(OutputFormat format)
{
    for (const FormatEntry& e : kFormats)
        if (e.format == format)
            return e;
    // Reached only by a value without a row. Bmp has to stay first for this to agree with the
    // fallback of outputFormatNamed.
    return kFormats.front();
}

} // namespace

QString outputFormatName(OutputFormat format)
{
    return QString::fromUtf16(entryOf(format).name);
}

OutputFormat outputFormatNamed(QStringView name)
{
    const QStringView word = name.trimmed();
    // The table knows Jpeg only as "jpg", so the longer spelling is matched before the search.
    if (word.compare(u"jpeg", Qt::CaseInsensitive) == 0)
        return OutputFormat::Jpeg;
    for (const FormatEntry& e : kFormats)
        if (word.compare(QStringView(e.name), Qt::CaseInsensitive) == 0)
            return e.format;
    return OutputFormat::Bmp;
}

QString outputExtension(OutputFormat format)
{
    return QString::fromUtf16(entryOf(format).extension);
}

bool keepsAlpha(OutputFormat format)
{
    return entryOf(format).keepsAlpha;
}

} // namespace thumbrix::picture
