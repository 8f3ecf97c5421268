#include "MatrixShaper.h"

#include "WideShaper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace thumbrix::picture {

namespace {

// lcms2's matrix-shaper path for 8-bit pixels, step by step: each channel through its curve into
// 1.14 fixed point (256 entries), the matrix in 1.14, rounded and clipped to 0..1, then through
// the output curve (16385 entries) into 8 bits. The matrix is folded into the first tables here:
// each input level holds its three products, so that a pixel is three loads and two additions.
constexpr int kOne = 1 << 14;

std::int32_t fixed14(double x)
{
    return std::int32_t(std::floor(x * 16384.0 + 0.5));
}

// 0..65535 to 8 bits, rounded, as lcms2 does it.
std::uint8_t to8(std::uint32_t w)
{
    return std::uint8_t(((w * 65281U + 8388608U) >> 24) & 0xFFU);
}

std::uint16_t saturatedWord(double d)
{
    d += 0.5;
    if (d <= 0)
        return 0;
    if (d >= 65535.0)
        return 0xFFFF;
    return std::uint16_t(std::floor(d));
}

using Matrix = std::array<std::array<double, 3>, 3>;

// The matrix whose columns are the profile's red, green and blue colorants; none without them.
bool colorants(cmsHPROFILE profile, Matrix& m)
{
    const cmsTagSignature tags[3] = { cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag };
    for (int k = 0; k < 3; ++k) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[k]));
        if (!xyz)
            return false;
        m[0][std::size_t(k)] = xyz->X;
        m[1][std::size_t(k)] = xyz->Y;
        m[2][std::size_t(k)] = xyz->Z;
    }
    return true;
}

// The inverse by cofactors, in lcms2's order of operations.
bool inverse(const Matrix& a, Matrix& b)
{
    const double c0 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const double c1 = -a[1][0] * a[2][2] + a[1][2] * a[2][0];
    const double c2 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const double det = a[0][0] * c0 + a[0][1] * c1 + a[0][2] * c2;
    if (std::fabs(det) < 0.0001)
        return false;
    b[0][0] = c0 / det;
    b[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    b[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    b[1][0] = c1 / det;
    b[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    b[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    b[2][0] = c2 / det;
    b[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    b[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    return true;
}

bool hasLookUpTables(cmsHPROFILE profile)
{
    for (cmsTagSignature tag :
        { cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag, cmsSigDToB0Tag, cmsSigDToB1Tag, cmsSigDToB2Tag }) {
        if (cmsIsTag(profile, tag))
            return true;
    }
    return false;
}

class MatrixShaper final : public ColourConversion {
public:
    // For each input channel (red, green, blue) and level, its part of the three output
    // channels' sums (red, green, blue, and a spare zero); blue's holds the rounding too.
    struct alignas(16) Sums {
        std::int32_t c[4];
    };
    std::array<std::array<Sums, 256>, 3> first {};
    std::vector<std::uint8_t> second = std::vector<std::uint8_t>(kOne + 1); // the same curve for all three
    std::unique_ptr<WideShaper> wide; // none: the portable loop alone

    void convertRow(unsigned char* pixels, int width) const override
    {
        if (wide) {
            const int blocks = width / WideShaper::kBlock;
            wide->convertBlocks(pixels, blocks);
            pixels += std::size_t(blocks) * WideShaper::kBlock * 4;
            width -= blocks * WideShaper::kBlock;
        }
        convertPortably(pixels, width);
    }

    void convertPortably(unsigned char* pixels, int width) const
    {
        // Held here: a store through `pixels` could change any member, to the compiler's mind.
        const Sums* const red = first[0].data();
        const Sums* const green = first[1].data();
        const Sums* const blue = first[2].data();
        const std::uint8_t* const curve = second.data();
#if defined(__SSE2__) && defined(__x86_64__)
        const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(kOne);
        // A pixel's three sums, shifted back from 1.14 fixed point.
        const auto sums = [&](const unsigned char* p) {
            const __m128i v
                = _mm_add_epi32(_mm_add_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(red[p[2]].c)),
                                    _mm_load_si128(reinterpret_cast<const __m128i*>(green[p[1]].c))),
                    _mm_load_si128(reinterpret_cast<const __m128i*>(blue[p[0]].c)));
            return _mm_srai_epi32(v, 14);
        };
        // A pixel's three clipped levels, 16 bits each from red up, through the curve: one move
        // out of the vector and shifts, where word extracts take two steps each.
        const auto put = [curve](unsigned char* q, std::uint64_t levels) {
            q[2] = curve[levels & 0xFFFF];
            q[1] = curve[(levels >> 16) & 0xFFFF];
            q[0] = curve[(levels >> 32) & 0xFFFF];
        };
        // Two pixels at a time share the clipping. Saturated to 16 bits, a value beyond them is
        // clipped to 0 or 1 all the same.
        int x = 0;
        for (; x + 2 <= width; x += 2, pixels += 8) {
            const __m128i a = sums(pixels), b = sums(pixels + 4);
            const __m128i v = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(a, b), zero), one);
            put(pixels, std::uint64_t(_mm_cvtsi128_si64(v)));
            put(pixels + 4, std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v))));
        }
        if (x < width) {
            const __m128i a = sums(pixels);
            const __m128i v = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(a, a), zero), one);
            put(pixels, std::uint64_t(_mm_cvtsi128_si64(v)));
        }
#else
        for (int x = 0; x < width; ++x, pixels += 4) {
            const Sums& r = red[pixels[2]];
            const Sums& g = green[pixels[1]];
            const Sums& b = blue[pixels[0]];
            for (int c = 0; c < 3; ++c) {
                const std::int32_t l = (r.c[c] + g.c[c] + b.c[c]) >> 14;
                pixels[2 - c] = curve[std::size_t(l < 0 ? 0 : l > kOne ? kOne : l)];
            }
        }
#endif
    }
};

} // namespace

std::unique_ptr<ColourConversion> matrixShaperConversion(cmsHPROFILE profile, cmsHPROFILE srgb, ShaperLoop loop)
{
    // lcms2 takes this path only for a profile that has no tables of its own.
    if (!cmsIsMatrixShaper(profile) || hasLookUpTables(profile) || cmsGetPCS(profile) != cmsSigXYZData)
        return nullptr;
    Matrix in, out, outInverse;
    if (!colorants(profile, in) || !colorants(srgb, out) || !inverse(out, outInverse))
        return nullptr;
    ShaperNumbers numbers;
    // The PCS's encoding (1.15 fixed point) scales the input matrix down and the output one up.
    const double maxXyz = 1.0 + 32767.0 / 32768.0;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
            double sum = 0;
            for (std::size_t k = 0; k < 3; ++k)
                sum += (outInverse[i][k] * maxXyz) * (in[k][j] * (1.0 / maxXyz));
            numbers.matrix[i][j] = fixed14(sum);
        }

    auto shaper = std::make_unique<MatrixShaper>();
    std::array<std::array<std::int64_t, 3>, 3> largest {}; // of each output's product with each input
    const cmsTagSignature curves[3] = { cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag };
    for (std::size_t k = 0; k < 3; ++k) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, curves[k]));
        if (!curve)
            return nullptr;
        for (std::size_t i = 0; i < 256; ++i) {
            const float y = cmsEvalToneCurveFloat(curve, float(double(i) / 255.0));
            if (!(std::fabs(y) < 4.0))
                return nullptr;
            numbers.levels[k][i] = fixed14(y);
            for (std::size_t c = 0; c < 3; ++c) {
                const std::int64_t product
                    = std::int64_t(numbers.matrix[c][k]) * numbers.levels[k][i] + (k == 2 ? kOne / 2 : 0);
                largest[c][k] = std::max(largest[c][k], std::abs(product));
                shaper->first[k][i].c[c] = std::int32_t(product);
            }
        }
    }
    // Every sum of three with the rounding fits 32 bits (as it must in lcms2 too); a profile that
    // asks for more is left to lcms2.
    for (std::size_t c = 0; c < 3; ++c) {
        if (largest[c][0] + largest[c][1] + largest[c][2] > std::numeric_limits<std::int32_t>::max())
            return nullptr;
    }

    std::array<std::vector<std::uint8_t>, 3> seconds;
    for (std::size_t k = 0; k < 3; ++k) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(srgb, curves[k]));
        // sRGB's three curves are one tag, linked: its table is made once.
        if (k > 0 && curve == cmsReadTag(srgb, curves[0])) {
            seconds[k] = seconds[0];
            continue;
        }
        cmsToneCurve* reversed = cmsReverseToneCurve(curve);
        if (!reversed)
            return nullptr;
        seconds[k].resize(kOne + 1);
        for (int i = 0; i <= kOne; ++i) {
            float v = cmsEvalToneCurveFloat(reversed, float(double(i) / 16384.0));
            v = v < 0 ? 0 : v > 1.0f ? 1.0f : v;
            seconds[k][std::size_t(i)] = to8(saturatedWord(double(v) * 65535.0));
        }
        cmsFreeToneCurve(reversed);
    }
    if (seconds[1] != seconds[0] || seconds[2] != seconds[0])
        return nullptr;
    numbers.curve = std::move(seconds[0]);
    if (loop != ShaperLoop::Portable) {
        shaper->wide = WideShaper::make(numbers);
        if (loop == ShaperLoop::Wide && !shaper->wide)
            return nullptr;
    }
    shaper->second = std::move(numbers.curve);
    return shaper;
}

} // namespace thumbrix::picture
