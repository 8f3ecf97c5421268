#pragma once

#include <QString>
#include <QStringView>

namespace thumbrix::picture {

/// The kinds of file an output can be written as. Bmp is the default and today's 24-bit BMP.
enum class OutputFormat { Bmp, Png, Jpeg, Webp, Ico };

/// The word that names the format in the settings and on the command line ("png"), lower case.
QString outputFormatName(OutputFormat format);

/// The format a word names, in any letter case ("jpeg" and "jpg" both name JPEG); Bmp for any
/// other word, so that a settings file with an unknown value writes what it always wrote.
OutputFormat outputFormatNamed(QStringView name);

/// The extension of an output file of the format, with its dot and in lower case (".png").
QString outputExtension(OutputFormat format);

/// Whether the format holds transparency, so that an output keeps the source's alpha; the other
/// formats are composed over the background.
bool keepsAlpha(OutputFormat format);

} // namespace thumbrix::picture
