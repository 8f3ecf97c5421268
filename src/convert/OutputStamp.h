#pragma once

#include "host/FileAttribute.h"
#include "settings/Settings.h"

#include <QByteArray>
#include <QRgb>
#include <QString>

namespace thumbrix {

/// The stamp kept with an output, in an attribute of its file: a digest of what made it (the
/// stamp's own format, the build (BuildIdentity.h), every setting that changes an output's bytes,
/// the background, the source's identity (host::FileIdentity)) and of the output's own bytes. A
/// later conversion that would be made the same way, and finds the stamp true of the bytes there,
/// knows without reading the source that it would write those bytes again; an output edited or
/// replaced by anything else never passes, since its bytes are read and judged each time.
class OutputStamp {
public:
    /// For converting the source now, with these settings, over this background. Unusable when
    /// the source cannot be told from its other versions yet (host::settledFileIdentity).
    OutputStamp(const QString& source, const Settings& settings, QRgb background);

    bool usable() const { return !maker_.isEmpty(); }

    /// The attribute an output of these bytes is to keep: the stamp, or, when it is unusable, no
    /// attribute of that name.
    host::FileAttribute attributeFor(const QByteArray& bytes) const;

    /// Whether a file's attribute is this stamp for its bytes.
    bool stamps(const QByteArray& attribute, const QByteArray& bytes) const;

private:
    QByteArray digestOf(const QByteArray& bytes) const;

    QByteArray maker_; // the digest of all but the output's bytes; empty when unusable
};

/// The attribute's name.
inline constexpr char kOutputStampName[] = "user.thumbrix.made";

} // namespace thumbrix
