#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace thumbrix::picture {

/// The numbers of an 8-bit matrix-shaper conversion: each input channel's curve and the matrix
/// in 1.14 fixed point, and the output curve from 0..16384 to 8 bits.
struct ShaperNumbers {
    std::array<std::array<std::int32_t, 256>, 3> levels; ///< red, green, blue
    std::array<std::array<std::int32_t, 3>, 3> matrix; ///< [output][input], red first
    std::vector<std::uint8_t> curve; ///< 16385 entries, the same for every output channel
};

/// The conversion of whole blocks of pixels with AVX-512, 32 pixels at a time, giving the very
/// bytes of the portable loop.
class WideShaper {
public:
    static constexpr int kBlock = 32;

    /// Whether this processor has the instructions the wide loop takes.
    static bool usable();
    /// None when the processor lacks them or the numbers do not fit the wide loop's steps.
    static std::unique_ptr<WideShaper> make(const ShaperNumbers& numbers);

    /// `blocks` blocks of kBlock pixels (BGRX, the fourth byte kept), in place.
    void convertBlocks(unsigned char* pixels, int blocks) const;

    struct Tables;
    explicit WideShaper(std::unique_ptr<Tables> tables);
    ~WideShaper();

private:
    std::unique_ptr<Tables> tables_;
};

} // namespace thumbrix::picture
