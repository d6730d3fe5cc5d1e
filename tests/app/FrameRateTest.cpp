// FrameRate: which frames count and when the shown figure changes.
#include "app/FrameRate.h"

#include <gtest/gtest.h>

// The first frame shows at once; later ones wait until half a second has
// passed since the figure last changed, then show the mean of all frames
// counted in between (rounded to whole ms), across the clock's wrap too.
TEST(FrameRateTest, TheFigureIsTheMeanOfTheFramesSinceItLastChangedAtMostTwiceASecond) {
    for (const uint32_t start : {1000u, 0xFFFFFF00u}) {
        SCOPED_TRACE(start);
        FrameRate rate;
        EXPECT_EQ(rate.shownMs(), 0u);
        rate.frameDrawn(40, start);
        EXPECT_EQ(rate.shownMs(), 40u);
        rate.frameDrawn(10, start + 10);
        rate.frameDrawn(11, start + 21);
        EXPECT_EQ(rate.shownMs(), 40u) << "changed before half a second";
        for (uint32_t i = 0; i < 39; ++i) rate.frameDrawn(12, start + 32 + 12 * i);  // to 488 ms
        EXPECT_EQ(rate.shownMs(), 40u);
        rate.frameDrawn(12, start + 500);
        // 10, 11, then 12 ms frames: the mean rounds to 12.
        EXPECT_EQ(rate.shownMs(), 12u);
        rate.frameDrawn(100, start + 600);
        EXPECT_EQ(rate.shownMs(), 12u);
        rate.frameDrawn(300, start + 1000);
        EXPECT_EQ(rate.shownMs(), 200u);
    }
}
