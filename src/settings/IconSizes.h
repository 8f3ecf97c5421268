#pragma once

#include <QString>

#include <vector>

namespace thumbrix {

/// The largest side of a picture in an icon file.
inline constexpr int kLargestIconSide = 256;

/// The sides listed in an IconSizes text ("16,32,48,256"; commas or blanks between them), each
/// once, smallest first. A word that is no whole number from 1 to kLargestIconSide is passed
/// over, and `allTaken`, when given, tells whether any was.
std::vector<int> iconSizesIn(const QString& text, bool* allTaken = nullptr);

} // namespace thumbrix
