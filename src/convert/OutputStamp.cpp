#include "OutputStamp.h"

#include "BuildIdentity.h"
#include "OutputChoice.h"

#include "host/FileIdentity.h"

#include <xxhash.h>

#include <cstdint>
#include <memory>
#include <new>

namespace thumbrix {

namespace {

// The attribute's first byte, and part of what is digested. Raised whenever what goes into a stamp
// or how it is digested changes, so that no stamp of another format is ever taken for one. Format 1
// was a 32-byte BLAKE2b digest with no such byte.
constexpr char kStampFormat = 2;

struct StateFree {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// XXH3's 128-bit digest: fast enough to vanish beside writing the output; a stamp guards against
// accidents (an edited or replaced file), not against someone forging one.
class Digest {
public:
    Digest()
        : state_(XXH3_createState())
    {
        if (!state_ || XXH3_128bits_reset(state_.get()) == XXH_ERROR)
            throw std::bad_alloc();
    }

    void add(QByteArrayView bytes)
    {
        XXH3_128bits_update(state_.get(), bytes.data(), std::size_t(bytes.size()));
    }

    void add(std::initializer_list<std::int64_t> numbers)
    {
        for (const std::int64_t n : numbers)
            add(QByteArrayView(reinterpret_cast<const char*>(&n), sizeof n));
    }

    QByteArray result() const
    {
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_.get()));
        return QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest);
    }

private:
    std::unique_ptr<XXH3_state_t, StateFree> state_;
};

} // namespace

OutputStamp::OutputStamp(const QString& source, const Settings& settings, QRgb background)
{
    const auto identity = host::settledFileIdentity(source);
    if (!identity)
        return;
    Digest digest;
    digest.add({ kStampFormat });
    digest.add(buildIdentity());
    // As stored: two values that give the same bytes (Commit 1 and 2) only cost a conversion.
    // The name parts (prefix, suffix, folder) choose the output's path, not its bytes.
    digest.add({ settings.stretch, settings.width, settings.height, settings.commit, settings.rate,
        std::int64_t(background) });
    // The output's kind as it is made, so that a Quality changed for JPEGs keeps the PNGs.
    const OutputChoice choice = outputChoiceOf(settings);
    digest.add({ std::int64_t(choice.format), choice.quality, std::int64_t(choice.iconSizes.size()) });
    for (const int side : choice.iconSizes)
        digest.add({ side });
    digest.add({ identity->device, identity->inode, identity->size, identity->modifiedSeconds,
        identity->modifiedNanoseconds, identity->changedSeconds, identity->changedNanoseconds });
    maker_ = digest.result();
}

QByteArray OutputStamp::digestOf(const QByteArray& bytes) const
{
    Digest digest;
    digest.add(maker_);
    digest.add(bytes);
    return QByteArray(1, kStampFormat) + digest.result();
}

host::FileAttribute OutputStamp::attributeFor(const QByteArray& bytes) const
{
    return { kOutputStampName, usable() ? digestOf(bytes) : QByteArray() };
}

bool OutputStamp::stamps(const QByteArray& attribute, const QByteArray& bytes) const
{
    // Another format's stamp is not even digested: the output is made again, and stamped anew.
    if (!usable() || attribute.size() != 1 + 16 || attribute.front() != kStampFormat)
        return false;
    return attribute == digestOf(bytes);
}

} // namespace thumbrix
