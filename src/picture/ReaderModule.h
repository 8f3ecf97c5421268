#pragma once

#include "PictureReader.h"

#include <QIODevice>
#include <QStringList>

#include <memory>

namespace thumbrix::picture {

/// The readers whose libraries would take most of a program's start (JPEG XL, HEIF, AVIF, SVG)
/// live in modules of their own, each loaded the first time a file of its format is opened. A
/// module that cannot be loaded fails that file alone, with the reason, as any file that cannot
/// be read.
std::unique_ptr<PictureReader> openInModule(const char* module, QIODevice& file);

/// The module files, and the format libraries they were built with, for the build identity: a
/// changed module or library tells its outputs from the old ones without loading anything.
QStringList readerModuleFiles();

/// What a module gives the program: the reader of the file, its header read (its error() tells
/// what went wrong).
using OpenReaderEntry = void (*)(QIODevice& file, std::unique_ptr<PictureReader>& reader);
inline constexpr char kOpenReaderEntry[] = "thumbrixOpenReader";
/// The version of the program a module was built with (ModuleBuild.cpp).
inline constexpr char kReaderBuildEntry[] = "thumbrixReaderBuild";

} // namespace thumbrix::picture
