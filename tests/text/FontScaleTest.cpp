// fontScaleFor: the overlay font's whole-number magnification by window size.
#include "text/FontScale.h"

#include <gtest/gtest.h>

// Checks that the scale is the smaller of width / 640 and height / 480, rounded down but at least
// 1: 1920 x 1080 gives min(3, 2) = 2.
TEST(FontScaleTest, TheWholeFactorBothSidesOf640By480FitIntoTheWindow) {
    struct Case {
        int width, height, scale;
    };
    const Case cases[] = {
        {640, 480, 1},   {320, 200, 1},   {1279, 960, 1},  {1280, 959, 1},  {1280, 960, 2},
        {1920, 1080, 2}, {1920, 1440, 3}, {2560, 1440, 3}, {3840, 2160, 4}, {5000, 480, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(fontScaleFor(c.width, c.height), c.scale) << c.width << " x " << c.height;
}
