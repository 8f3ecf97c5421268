#include "WideShaper.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define THUMBRIX_WIDE_SHAPER 1
#include <immintrin.h>
#define THUMBRIX_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,avx512vnni")))
#endif

namespace thumbrix::picture {

// A block of 32 pixels in five steps, each on whole vectors:
// 1. every byte through the input curve (the three channels share it), as a low and a high
//    byte plane: 256-entry byte lookups, two two-register permutes each;
// 2. each pixel's levels gathered into two pairs of 16-bit numbers, such as (red, green) and
//    (blue, red);
// 3. the matrix as multiply-adds of those pairs with their coefficients, such as (m0, m1) and
//    (m2, 0), shifted back from 1.14 to half steps, unrounded, and packed to 16 bits: the
//    index rounded, (s + 2^13) >> 14, is at or above t where s >> 13 is at or above 2t - 1,
//    so the search below takes the half steps against doubled thresholds, and clips them;
// 4. the output curve without a memory lookup: it rises, so its level at an index is the
//    number of its 255 thresholds (the first index of each level 1..255) at or below that
//    index, found by a branchless search down a tree of those thresholds held in registers
//    (node n's children 2n and 2n + 1), one comparison a level;
// 5. the levels put back in place of blue, green and red, the fourth byte kept.
struct alignas(64) WideShaper::Tables {
    std::uint8_t low[256]; // the input curve's bytes
    std::uint8_t high[256];
    std::int16_t nodes[256]; // node n's threshold t as 2t - 2 (n = 1..255; 0 unused)
    std::uint8_t pairs[64]; // byte n of the vector of the first pairs of levels
    std::uint8_t seconds[64]; // of the second pairs
    std::uint8_t bgr[2][64]; // the levels (bytes of the search's words) into place, by half
    std::uint8_t kept[2][64]; // the fourth byte from the pixels as they were
    std::int32_t weights[3][2]; // for each output, the coefficients of both pairs
};

WideShaper::WideShaper(std::unique_ptr<Tables> tables)
    : tables_(std::move(tables))
{
}

WideShaper::~WideShaper() = default;

#ifdef THUMBRIX_WIDE_SHAPER

namespace {

using Vector = __m512i;

THUMBRIX_WIDE_TARGET inline Vector loaded(const void* p)
{
    return _mm512_load_si512(p);
}

// 256-entry byte lookup of every byte of `v` in the table t0..t3.
THUMBRIX_WIDE_TARGET inline Vector lookedUp(Vector v, __mmask64 upper, Vector t0, Vector t1, Vector t2, Vector t3)
{
    return _mm512_mask_blend_epi8(
        upper, _mm512_permutex2var_epi8(t0, v, t1), _mm512_permutex2var_epi8(t2, v, t3));
}

// One level down the tree: node n goes to 2n, or 2n + 1 where the index (in half steps) is at or
// above 2t - 1 for the node's threshold t, that is where the 2t - 2 it holds, less the index, is
// negative. The subtraction saturates, so that an index below 0 is taken as 0 (the curve has no
// threshold at 0), and one above 16384 as 16384 (a level it never reaches has a threshold no
// index reaches).
THUMBRIX_WIDE_TARGET inline Vector down(Vector node, Vector thresholds, Vector index)
{
    return _mm512_shldi_epi16(node, _mm512_subs_epi16(thresholds, index), 1);
}

struct Registers {
    Vector low[4], high[4];
    Vector root, nodes1, nodes2, nodes3a, nodes3b, nodes4a, nodes4b, nodes4c, nodes4d;
    Vector pairs, seconds, bgr[2], kept[2];
    Vector weights[3][2];
};

// Blocks converted at a time: the tree's levels wait on each other, and four blocks' twelve
// searches keep the processor busy where one block's three leave it waiting (five no better).
constexpr int kGroup = 4;

// The output curve's level (in the low byte) of each of 32 indices in half steps, in each of `count`
// vectors: a level of the tree for all of them at a time, as each level waits for the one before.
template <int count>
THUMBRIX_WIDE_TARGET inline void levelsOf(const Registers& r, Vector (&index)[count], Vector (&n)[count])
{
    for (int i = 0; i < count; ++i)
        n[i] = down(_mm512_set1_epi16(1), r.root, index[i]); // 2..3
    for (int level = 0; level < 4; ++level) // 4..31: permutes look at the node's low five bits
        for (int i = 0; i < count; ++i)
            n[i] = down(n[i], _mm512_permutexvar_epi16(n[i], r.nodes1), index[i]);
    for (int i = 0; i < count; ++i)
        n[i] = down(n[i], _mm512_permutexvar_epi16(n[i], r.nodes2), index[i]); // 32..63
    for (int i = 0; i < count; ++i)
        n[i] = down(n[i], _mm512_permutex2var_epi16(r.nodes3a, n[i], r.nodes3b), index[i]); // 64..127
    for (int i = 0; i < count; ++i) {
        const __mmask32 upper = _mm512_test_epi16_mask(n[i], _mm512_set1_epi16(64)); // 128..255
        const Vector last = _mm512_mask_blend_epi16(upper,
            _mm512_permutex2var_epi16(r.nodes4a, n[i], r.nodes4b),
            _mm512_permutex2var_epi16(r.nodes4c, n[i], r.nodes4d));
        n[i] = down(n[i], last, index[i]); // 256 + the level
    }
}

// One output channel of 16 pixels: the matrix row applied to their pairs, in 1.14, shifted back
// to twice the index, unrounded (the search's thresholds are doubled to match).
THUMBRIX_WIDE_TARGET inline Vector sums(const Vector (&weights)[2], Vector pairs, Vector seconds)
{
    const Vector sum = _mm512_dpwssd_epi32(_mm512_madd_epi16(pairs, weights[0]), seconds, weights[1]);
    // A plain shift of the lanes: GCC 12 warns of the shift intrinsic's undefined source.
    return Vector(__v16si(sum) >> 13);
}

// `count` blocks of pixels at a time, so that the searches of more vectors overlap.
template <int count>
THUMBRIX_WIDE_TARGET inline void convertGroup(const Registers& r, unsigned char* pixels)
{
    Vector in[count][2], index[3 * count], levels[3 * count];
    for (int b = 0; b < count; ++b) {
        Vector pairs[2], seconds[2];
        for (int h = 0; h < 2; ++h) {
            in[b][h] = _mm512_loadu_si512(pixels + 128 * b + 64 * h);
            const __mmask64 upper = _mm512_movepi8_mask(in[b][h]);
            const Vector low = lookedUp(in[b][h], upper, r.low[0], r.low[1], r.low[2], r.low[3]);
            const Vector high = lookedUp(in[b][h], upper, r.high[0], r.high[1], r.high[2], r.high[3]);
            pairs[h] = _mm512_permutex2var_epi8(low, r.pairs, high);
            seconds[h] = _mm512_permutex2var_epi8(low, r.seconds, high);
        }
        // Red, green, blue: the pack puts 4 pixels of the first half, then 4 of the second, in
        // each 128-bit lane; `bgr` undoes that.
        for (int c = 0; c < 3; ++c)
            index[3 * b + c] = _mm512_packs_epi32(
                sums(r.weights[c], pairs[0], seconds[0]), sums(r.weights[c], pairs[1], seconds[1]));
    }
    levelsOf(r, index, levels);
    for (int b = 0; b < count; ++b) {
        const Vector* level = levels + 3 * b;
        for (int h = 0; h < 2; ++h) {
            const Vector blueGreen = _mm512_permutex2var_epi8(level[2], r.bgr[h], level[1]);
            const Vector redKept = _mm512_permutex2var_epi8(level[0], r.kept[h], in[b][h]);
            _mm512_storeu_si512(pixels + 128 * b + 64 * h,
                _mm512_mask_blend_epi8(__mmask64(0xCCCCCCCCCCCCCCCCULL), blueGreen, redKept));
        }
    }
}

THUMBRIX_WIDE_TARGET void convert(const WideShaper::Tables& t, unsigned char* pixels, int blocks)
{
    Registers r;
    for (int k = 0; k < 4; ++k) {
        r.low[k] = loaded(t.low + 64 * k);
        r.high[k] = loaded(t.high + 64 * k);
    }
    r.root = _mm512_set1_epi16(t.nodes[1]);
    r.nodes1 = loaded(t.nodes);
    r.nodes2 = loaded(t.nodes + 32);
    r.nodes3a = loaded(t.nodes + 64);
    r.nodes3b = loaded(t.nodes + 96);
    r.nodes4a = loaded(t.nodes + 128);
    r.nodes4b = loaded(t.nodes + 160);
    r.nodes4c = loaded(t.nodes + 192);
    r.nodes4d = loaded(t.nodes + 224);
    r.pairs = loaded(t.pairs);
    r.seconds = loaded(t.seconds);
    for (int h = 0; h < 2; ++h) {
        r.bgr[h] = loaded(t.bgr[h]);
        r.kept[h] = loaded(t.kept[h]);
    }
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 2; ++k)
            r.weights[c][k] = _mm512_set1_epi32(t.weights[c][k]);

    for (; blocks >= kGroup; blocks -= kGroup, pixels += 4 * WideShaper::kBlock * kGroup)
        convertGroup<kGroup>(r, pixels);
    static_assert(kGroup == 4);
    if (blocks == 3)
        convertGroup<3>(r, pixels);
    else if (blocks == 2)
        convertGroup<2>(r, pixels);
    else if (blocks == 1)
        convertGroup<1>(r, pixels);
}

} // namespace

bool WideShaper::usable()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2")
        && __builtin_cpu_supports("avx512vnni");
    return has;
}

void WideShaper::convertBlocks(unsigned char* pixels, int blocks) const
{
    convert(*tables_, pixels, blocks);
}

#else

bool WideShaper::usable()
{
    return false;
}

void WideShaper::convertBlocks(unsigned char*, int) const {}

#endif

std::unique_ptr<WideShaper> WideShaper::make(const ShaperNumbers& numbers)
{
    if (!usable())
        return nullptr;
    // The steps hold only for one input curve, and every number within 16 bits but for one input
    // channel's coefficients, which may take two 16-bit halves (as from a wide gamut's red).
    const auto fits = [](std::int32_t v) {
        return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
    };
    if (numbers.levels[1] != numbers.levels[0] || numbers.levels[2] != numbers.levels[0])
        return nullptr;
    if (!std::all_of(numbers.levels[0].begin(), numbers.levels[0].end(), fits))
        return nullptr;
    int split = -1;
    for (int k = 0; k < 3; ++k) {
        for (const auto& row : numbers.matrix) {
            if (fits(row[std::size_t(k)]))
                continue;
            if ((split != -1 && split != k) || !fits(row[std::size_t(k)] / 2) || !fits(row[std::size_t(k)] - row[std::size_t(k)] / 2))
                return nullptr;
            split = k;
        }
    }
    const std::vector<std::uint8_t>& curve = numbers.curve;
    if (curve.size() != (1U << 14) + 1 || !std::is_sorted(curve.begin(), curve.end()) || curve[0] != 0)
        return nullptr;

    auto t = std::make_unique<Tables>();
    for (std::size_t i = 0; i < 256; ++i) {
        const auto level = std::uint16_t(std::int16_t(numbers.levels[0][i]));
        t->low[i] = std::uint8_t(level & 0xFF);
        t->high[i] = std::uint8_t(level >> 8);
    }
    // Level j's threshold is its first index (past the end where the curve never reaches it); in
    // the tree, node n of depth d (2^d <= n < 2^(d+1)) holds the threshold of rank
    // (2 (n - 2^d) + 1) 2^(7 - d), so that an in-order walk meets them in order.
    std::array<int, 256> thresholds {};
    for (int j = 1; j < 256; ++j)
        thresholds[std::size_t(j)]
            = int(std::lower_bound(curve.begin(), curve.end(), std::uint8_t(j)) - curve.begin());
    t->nodes[0] = 0;
    for (int n = 1; n < 256; ++n) {
        int depth = 0;
        while ((n >> (depth + 1)) != 0)
            ++depth;
        const int rank = (2 * (n - (1 << depth)) + 1) << (7 - depth);
        const int threshold = thresholds[std::size_t(rank)];
        t->nodes[n]
            = std::int16_t(threshold <= (1 << 14) ? 2 * threshold - 2 : std::numeric_limits<std::int16_t>::max());
    }
    // The pairs: (s, o1) and (o2, s), with s the channel split in two, or red; its coefficient
    // is a + b, b zero where a fits.
    const int first = split == -1 ? 0 : split;
    const int others[2] = { first == 0 ? 1 : 0, first == 2 ? 1 : 2 };
    const auto byteOf = [](int channel) { return 2 - channel; }; // of BGRX
    for (int p = 0; p < 16; ++p) {
        const int at = 4 * p;
        const int pair[4] = { at + byteOf(first), at + 64 + byteOf(first), at + byteOf(others[0]),
            at + 64 + byteOf(others[0]) };
        const int second[4] = { at + byteOf(others[1]), at + 64 + byteOf(others[1]), at + byteOf(first),
            at + 64 + byteOf(first) };
        for (int i = 0; i < 4; ++i) {
            t->pairs[at + i] = std::uint8_t(pair[i]);
            t->seconds[at + i] = std::uint8_t(second[i]);
        }
        for (int h = 0; h < 2; ++h) {
            // Pixel p of half h is word 8 (p / 4) + 4 h + p % 4 of the packed levels.
            const auto word = std::uint8_t(2 * (8 * (p / 4) + 4 * h + p % 4));
            t->bgr[h][at] = word; // blue
            t->bgr[h][at + 1] = std::uint8_t(word + 64); // green
            t->bgr[h][at + 2] = word;
            t->bgr[h][at + 3] = word;
            t->kept[h][at] = word;
            t->kept[h][at + 1] = word;
            t->kept[h][at + 2] = word; // red
            t->kept[h][at + 3] = std::uint8_t(at + 3 + 64); // the fourth byte
        }
    }
    const auto word = [](std::int32_t v) { return std::uint32_t(std::uint16_t(std::int16_t(v))); };
    for (std::size_t c = 0; c < 3; ++c) {
        const auto& row = numbers.matrix[c];
        const std::int32_t whole = row[std::size_t(first)];
        const std::int32_t a = fits(whole) ? whole : whole / 2, b = whole - a;
        t->weights[c][0] = std::int32_t(word(a) | word(row[std::size_t(others[0])]) << 16);
        t->weights[c][1] = std::int32_t(word(row[std::size_t(others[1])]) | word(b) << 16);
    }
    return std::make_unique<WideShaper>(std::move(t));
}

} // namespace thumbrix::picture
