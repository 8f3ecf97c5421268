#include "ColourProfile.h"

#include "ColourConversion.h"
#include "MatrixShaper.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QCryptographicHash>

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <list>
#include <mutex>
#include <new>
#include <vector>

namespace thumbrix::picture {

namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Transform = std::unique_ptr<void, TransformDeleter>;

// A transform that lcms2 made: RGB pixels (alpha kept) or CMYK ones (the black's byte made opaque).
// lcms2 reads each pixel before it writes it, so the rows are converted where they lie. Without
// its one-pixel cache, one transform serves every thread at once.
class ProfileConversion final : public ColourConversion {
public:
    ProfileConversion(Transform transform, bool inks)
        : transform_(std::move(transform))
        , inks_(inks)
    {
    }
    void convertRow(unsigned char* pixels, int width) const override
    {
        cmsDoTransform(transform_.get(), pixels, pixels, cmsUInt32Number(width));
        if (inks_) {
            for (int x = 0; x < width; ++x)
                pixels[4 * x + 3] = 0xFF;
        }
    }

private:
    Transform transform_;
    bool inks_;
};

// Grey has 256 levels: each one's colour, looked up.
class GreyConversion final : public ColourConversion {
public:
    explicit GreyConversion(const std::array<unsigned char, 256 * 3>& table)
        : table_(table)
    {
    }
    void convertRow(unsigned char* pixels, int width) const override
    {
        for (int x = 0; x < width; ++x, pixels += 4) {
            const unsigned char* bgr = &table_[std::size_t(pixels[0]) * 3];
            pixels[0] = bgr[0];
            pixels[1] = bgr[1];
            pixels[2] = bgr[2];
        }
    }

private:
    std::array<unsigned char, 256 * 3> table_;
};

// CMYK without a profile to tell what its inks look like: each colour scaled by its black, the
// way pictures of this kind have always been shown here.
class InkFormula final : public ColourConversion {
public:
    void convertRow(unsigned char* pixels, int width) const override
    {
        for (int x = 0; x < width; ++x, pixels += 4) {
            const int c = 255 - pixels[0], m = 255 - pixels[1], y = 255 - pixels[2], k = 255 - pixels[3];
            pixels[0] = static_cast<unsigned char>(k * y / 255);
            pixels[1] = static_cast<unsigned char>(k * m / 255);
            pixels[2] = static_cast<unsigned char>(k * c / 255);
            pixels[3] = 0xFF;
        }
    }
};

const std::shared_ptr<const ColourConversion>& inkFormula()
{
    static const std::shared_ptr<const ColourConversion> formula = std::make_shared<InkFormula>();
    return formula;
}

cmsColorSpaceSignature spaceOf(ColourModel model)
{
    switch (model) {
    case ColourModel::Grey:
        return cmsSigGrayData;
    case ColourModel::Cmyk:
        return cmsSigCmykData;
    case ColourModel::Rgb:
        break;
    }
    return cmsSigRgbData;
}

// Of the numbers a profile may be within, this many levels off sRGB's still count as sRGB's.
constexpr int kSrgbTolerance = 1;

bool within(unsigned char a, unsigned char b)
{
    return std::abs(int(a) - int(b)) <= kSrgbTolerance;
}

// A cube through the colours, and every level of grey and of each primary, as blue, green, red
// and alpha.
std::vector<unsigned char> rgbSamples()
{
    std::vector<unsigned char> samples;
    const auto add = [&samples](int b, int g, int r) {
        samples.insert(samples.end(),
            { static_cast<unsigned char>(b), static_cast<unsigned char>(g), static_cast<unsigned char>(r),
                0xFF });
    };
    for (int b = 0; b <= 255; b += 15)
        for (int g = 0; g <= 255; g += 15)
            for (int r = 0; r <= 255; r += 15)
                add(b, g, r);
    for (int v = 0; v <= 255; ++v) {
        add(v, v, v);
        add(v, 0, 0);
        add(0, v, 0);
        add(0, 0, v);
    }
    return samples;
}

// Whether an RGB transform gives back every sample within the tolerance: the profile is sRGB in
// all but its bytes (there are many copies of it, a few hundred bytes to a few kilobytes long,
// named as each maker liked), and the pixels are left as they are.
bool keepsRgbNumbers(cmsHTRANSFORM transform)
{
    const std::vector<unsigned char> samples = rgbSamples();
    std::vector<unsigned char> out(samples.size());
    cmsDoTransform(transform, samples.data(), out.data(), cmsUInt32Number(samples.size() / 4));
    for (std::size_t i = 0; i < samples.size(); i += 4) {
        if (!within(samples[i], out[i]) || !within(samples[i + 1], out[i + 1])
            || !within(samples[i + 2], out[i + 2]))
            return false;
    }
    return true;
}

// Whether the conversion gives lcms2's own bytes for every sample: the fast path's check on
// itself, made once for each profile.
bool sameAsTransform(const ColourConversion& conversion, cmsHTRANSFORM transform)
{
    std::vector<unsigned char> ours = rgbSamples();
    std::vector<unsigned char> theirs = ours;
    conversion.convertRow(ours.data(), int(ours.size() / 4));
    cmsDoTransform(transform, theirs.data(), theirs.data(), cmsUInt32Number(theirs.size() / 4));
    return ours == theirs;
}

QString unreadableNote()
{
    return QCoreApplication::translate("picture",
        "its embedded colour profile cannot be read and is ignored: its colours are taken as they are");
}

QString unsuitedNote()
{
    return QCoreApplication::translate("picture",
        "its embedded colour profile is not one for the kind of pixels it has and is ignored: its colours "
        "are "
        "taken as they are");
}

// What a step is when its profile is of no use: nothing for RGB and grey, the formula for CMYK.
ColourStep ignored(ColourModel model, QString note)
{
    return { model == ColourModel::Cmyk ? inkFormula() : nullptr, std::move(note) };
}

ColourStep madeStep(const QByteArray& iccProfile, ColourModel model)
{
    const Profile profile(cmsOpenProfileFromMem(iccProfile.constData(), cmsUInt32Number(iccProfile.size())));
    if (!profile)
        return ignored(model, unreadableNote());
    // An embedded profile tells how the pixels' numbers look; a link or an abstract profile does not.
    const cmsProfileClassSignature kind = cmsGetDeviceClass(profile.get());
    if (cmsGetColorSpace(profile.get()) != spaceOf(model) || kind == cmsSigLinkClass
        || kind == cmsSigAbstractClass || kind == cmsSigNamedColorClass)
        return ignored(model, unsuitedNote());
    const Profile srgb(cmsCreate_sRGBProfile());
    if (!srgb)
        throw std::bad_alloc();

    const cmsUInt32Number input = model == ColourModel::Rgb ? TYPE_BGRA_8
        : model == ColourModel::Grey                        ? TYPE_GRAY_8
                                                            : TYPE_CMYK_8;
    const cmsUInt32Number output = model == ColourModel::Grey ? TYPE_BGR_8 : TYPE_BGRA_8;
    const cmsUInt32Number flags = cmsFLAGS_NOCACHE | (model == ColourModel::Rgb ? cmsFLAGS_COPY_ALPHA : 0);
    Transform transform(
        cmsCreateTransform(profile.get(), input, srgb.get(), output, INTENT_RELATIVE_COLORIMETRIC, flags));
    if (!transform)
        return ignored(model, unreadableNote());

    switch (model) {
    case ColourModel::Rgb: {
        if (keepsRgbNumbers(transform.get()))
            return {};
        std::shared_ptr<const ColourConversion> fast = matrixShaperConversion(profile.get(), srgb.get());
        if (fast && sameAsTransform(*fast, transform.get()))
            return { std::move(fast), {} };
        return { std::make_shared<ProfileConversion>(std::move(transform), false), {} };
    }
    case ColourModel::Grey: {
        std::array<unsigned char, 256> levels;
        for (int v = 0; v < 256; ++v)
            levels[std::size_t(v)] = static_cast<unsigned char>(v);
        std::array<unsigned char, 256 * 3> table;
        cmsDoTransform(transform.get(), levels.data(), table.data(), 256);
        bool keeps = true;
        for (std::size_t v = 0; v < 256; ++v)
            keeps = keeps && within(table[3 * v], levels[v]) && within(table[3 * v + 1], levels[v])
                && within(table[3 * v + 2], levels[v]);
        if (keeps)
            return {};
        return { std::make_shared<GreyConversion>(table), {} };
    }
    case ColourModel::Cmyk:
        break;
    }
    return { std::make_shared<ProfileConversion>(std::move(transform), true), {} };
}

// The steps of the most recent profiles, keyed by a digest of their bytes (a profile may be
// megabytes long), most recent first. They live as long as the program, or until this many
// others have come since; a step still in use outlives its place here.
constexpr std::size_t kKeptSteps = 16;

struct KeptStep {
    QByteArray digest;
    ColourModel model;
    ColourStep step;
};

class StepCache {
public:
    ColourStep stepFor(const QByteArray& iccProfile, ColourModel model)
    {
        const QByteArray digest = QCryptographicHash::hash(iccProfile, QCryptographicHash::Sha256);
        // Made under the lock: two threads that meet a new profile at once make one transform.
        const std::lock_guard lock(mutex_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->digest == digest && it->model == model) {
                kept_.splice(kept_.begin(), kept_, it);
                return kept_.front().step;
            }
        }
        kept_.push_front({ digest, model, madeStep(iccProfile, model) });
        if (kept_.size() > kKeptSteps)
            kept_.pop_back();
        return kept_.front().step;
    }

private:
    std::mutex mutex_;
    std::list<KeptStep> kept_;
};

// The widest gap between two runs of pixels looked at that is converted with them.
constexpr int kBridgedGap = 16;

class ColouredRows final : public RowSource {
public:
    ColouredRows(std::unique_ptr<RowSource> rows, std::shared_ptr<const ColourConversion> conversion)
        : rows_(std::move(rows))
        , conversion_(std::move(conversion))
    {
    }
    QSize storedSize() const override { return rows_->storedSize(); }
    bool bottomUp() const override { return rows_->bottomUp(); }
    bool hasAlpha() const override { return rows_->hasAlpha(); }
    bool readRow(unsigned char* pixels) override
    {
        if (!rows_->readRow(pixels))
            return false;
        if (runs_.empty())
            conversion_->convertRow(pixels, rows_->storedSize().width());
        for (const Run& run : runs_)
            conversion_->convertRow(pixels + std::size_t(run.first) * 4, run.count);
        return true;
    }
    bool skipRow() override { return rows_->skipRow(); }
    QString error() const override { return rows_->error(); }
    void readOnly(std::vector<Run> runs) override
    {
        const int width = rows_->storedSize().width();
        runs_.clear();
        for (const Run& run : runs) {
            const int first = std::clamp(run.first, 0, width);
            const int end = std::clamp(run.first + run.count, first, width);
            if (end <= first)
                continue;
            // Runs a few pixels apart are converted as one, the pixels between them too: a short
            // run costs the fast loops more than those pixels do.
            if (!runs_.empty() && first - (runs_.back().first + runs_.back().count) <= kBridgedGap)
                runs_.back().count = end - runs_.back().first;
            else
                runs_.push_back({ first, end - first });
        }
        if (runs_.empty()) // nothing at all is looked at: a run of nothing keeps it so
            runs_.push_back({ 0, 0 });
        rows_->readOnly(std::move(runs));
    }

private:
    std::unique_ptr<RowSource> rows_;
    std::shared_ptr<const ColourConversion> conversion_;
    std::vector<Run> runs_; // none: the whole row
};

} // namespace

ColourStep colourStepFor(const QByteArray& iccProfile, ColourModel model)
{
    if (iccProfile.isEmpty())
        return ignored(model, {});
    static StepCache cache;
    return cache.stepFor(iccProfile, model);
}

std::unique_ptr<RowSource> colouredRows(std::unique_ptr<RowSource> rows, const ColourStep& step)
{
    if (!rows || !step.changesPixels())
        return rows;
    return std::make_unique<ColouredRows>(std::move(rows), step.conversion);
}

QImage colouredPicture(QImage picture, const ColourStep& step)
{
    if (!step.changesPixels() || picture.isNull())
        return picture;
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(
            picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < picture.height(); ++y) {
        unsigned char* row = picture.scanLine(y);
        if (!row)
            throw std::bad_alloc(); // a shared picture that could not be copied
        step.conversion->convertRow(row, picture.width());
    }
    picture.setColorSpace(QColorSpace()); // what a reader may have said of its colours holds no more
    return picture;
}

} // namespace thumbrix::picture
