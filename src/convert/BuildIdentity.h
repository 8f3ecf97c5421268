#pragma once

#include <QByteArray>

namespace thumbrix {

/// What decides an output's bytes besides its settings and its source, as a digest: this build
/// of the conversion code (its compiled library, so that both programs share it) and the files
/// of the libraries that decode, colour and scale pictures, Qt's picture plugins among them.
/// Worked out once per process.
QByteArray buildIdentity();

} // namespace thumbrix
