#pragma once

#include <QByteArray>

#include <initializer_list>

namespace thumbrix::picture {

/// Whether a file's first bytes begin with an `ftyp` box that names one of `brands` (four
/// characters each), as its major brand or a compatible one.
bool hasFtypBrand(const QByteArray& head, std::initializer_list<const char*> brands);

} // namespace thumbrix::picture
