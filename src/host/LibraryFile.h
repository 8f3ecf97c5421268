#pragma once

#include <QString>

namespace thumbrix::host {

/// The file of the program or shared library that holds the code at `address`, as it was
/// loaded; empty where the system does not tell.
QString libraryFileOf(const void* address);

} // namespace thumbrix::host
