#include "OutputStamp.h"

#include "BuildIdentity.h"
#include "OutputChoice.h"

#include "host/FileIdentity.h"

#include <QCryptographicHash>

#include <cstdint>

namespace thumbrix {

namespace {

// Raised whenever what goes into a stamp changes, so that no older stamp is ever taken for one.
constexpr std::int64_t kStampFormat = 2;

constexpr auto kDigest = QCryptographicHash::Blake2b_256;

void addNumbers(QCryptographicHash& digest, std::initializer_list<std::int64_t> numbers)
{
    for (const std::int64_t n : numbers)
        digest.addData(QByteArrayView(reinterpret_cast<const char*>(&n), sizeof n));
}

} // namespace

OutputStamp::OutputStamp(const QString& source, const Settings& settings, QRgb background)
{
    const auto identity = host::settledFileIdentity(source);
    if (!identity)
        return;
    QCryptographicHash digest(kDigest);
    addNumbers(digest, { kStampFormat });
    digest.addData(buildIdentity());
    // As stored: two values that give the same bytes (Commit 1 and 2) only cost a conversion.
    // The name parts (prefix, suffix, folder) choose the output's path, not its bytes.
    addNumbers(digest,
        { settings.stretch, settings.width, settings.height, settings.commit, settings.rate,
            std::int64_t(background) });
    // The output's kind as it is made, so that a Quality changed for JPEGs keeps the PNGs.
    const OutputChoice choice = outputChoiceOf(settings);
    addNumbers(
        digest, { std::int64_t(choice.format), choice.quality, std::int64_t(choice.iconSizes.size()) });
    for (const int side : choice.iconSizes)
        addNumbers(digest, { side });
    addNumbers(digest,
        { identity->device, identity->inode, identity->size, identity->modifiedSeconds,
            identity->modifiedNanoseconds, identity->changedSeconds, identity->changedNanoseconds });
    maker_ = digest.result();
}

QByteArray OutputStamp::digestOf(const QByteArray& bytes) const
{
    QCryptographicHash digest(kDigest);
    digest.addData(maker_);
    digest.addData(bytes);
    return digest.result();
}

host::FileAttribute OutputStamp::attributeFor(const QByteArray& bytes) const
{
    return { kOutputStampName, usable() ? digestOf(bytes) : QByteArray() };
}

bool OutputStamp::stamps(const QByteArray& attribute, const QByteArray& bytes) const
{
    return usable() && !attribute.isEmpty() && attribute == digestOf(bytes);
}

} // namespace thumbrix
