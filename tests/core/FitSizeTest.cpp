/*
 * Checks against a table which whole-pixel size fitSize gives a source picture once targetSize has
 * read the target from the settings.
 */
#include "convert/ResampleSettings.h"
#include "resample/FitSize.h"

#include <gtest/gtest.h>

using namespace thumbrix;

namespace {

// In the rows with Stretch 1 the smaller of the two side ratios sets the scale: 7 × 3 into 20 × 9
// has 2.86 and 3, so the width fills 20 and 3 × 2.86 = 8.57 rounds to 9. Halves go to the even
// number: 19.5 gives 20, 32.5 gives 32. For 1000 × 30 into 16 × 16 the height would be 0.48, and
// is kept at 1.
TEST(FitSize, Cases)
{
    const struct {
        const char* name;
        int stretch, width, height;
        float sw, sh;
        int tw, th;
    } cases[] = {
        { "wide picture", 1, 64, 64, 100, 50, 64, 32 },
        { "photo", 1, 64, 64, 640, 480, 64, 48 },
        { "32.5 rounds to even 32", 1, 65, 65, 100, 50, 65, 32 },
        { "19.5 rounds to even 20", 1, 65, 65, 100, 30, 65, 20 },
        { "tall picture is height-limited", 1, 64, 64, 50, 100, 32, 64 },
        { "width 32.5 rounds to 32", 1, 50, 50, 65, 100, 32, 50 },
        { "height equal to the target stays width-limited", 1, 20, 9, 7, 3, 20, 9 },
        { "no fit with Stretch 0", 0, 64, 64, 100, 50, 64, 64 },
        { "no fit with Stretch -1", -1, 64, 64, 100, 50, 64, 64 },
        { "no fit with Stretch 2", 2, 120, 90, 10, 500, 120, 90 },
        { "short side never below 1 pixel", 1, 16, 16, 1000, 30, 16, 1 },
        { "narrow side never below 1 pixel", 1, 16, 16, 30, 1000, 1, 16 },
        { "target side below 1 counts as 1", 0, 0, -5, 100, 100, 1, 1 },
        { "target side below 1 with the fit", 1, -3, 64, 100, 50, 1, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.stretch = c.stretch;
        s.width = c.width;
        s.height = c.height;
        // Both steps are tested together: sides such as 0 or -5 go in as settings and must count
        // as 1 in the result.
        const FittedSize fit = fitSize(targetSize(s), c.sw, c.sh);
        EXPECT_EQ(fit.tw, c.tw);
        EXPECT_EQ(fit.th, c.th);
    }
}

} // namespace
