// SizeScale: steps anchored at the largest folder, in order, at the
// extremes and for odd anchors; legend words; colours that brighten with
// the step and a grey apart from them.
#include "world/SizeScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>

namespace {

constexpr uint64_t kKiB = uint64_t(1) << 10;
constexpr uint64_t kMiB = uint64_t(1) << 20;
constexpr uint64_t kGiB = uint64_t(1) << 30;

TEST(SizeScaleTest, StepsAreAnchoredAtTheLargestFolder) {
    const SizeScale scale(4 * kGiB);
    EXPECT_EQ(scale.largest(), 4 * kGiB);
    const struct {
        uint64_t bytes;
        int step;
    } cases[] = {
        {4 * kGiB, 7},        // the anchor itself is on top
        {kGiB + 1, 7},        // within a factor 4 of it
        {kGiB, 6},            // a floor belongs to the step below
        {366 * kMiB, 6},      // a tenth of the largest, one step down
        {256 * kMiB + 1, 6},  //
        {256 * kMiB, 5},      //
        {kMiB + 1, 2},        //
        {256 * kKiB + 1, 1},  // the lowest floor: 4 GiB / 4^7
        {256 * kKiB, 0},      //
        {1, 0},               //
        {0, 0},               //
        {8 * kGiB, 7},        // larger than the anchor
        {UINT64_MAX, 7},      //
    };
    for (const auto& c : cases) EXPECT_EQ(scale.step(c.bytes), c.step) << c.bytes;
    EXPECT_EQ(scale.stepFloor(7), kGiB);
    EXPECT_EQ(scale.stepFloor(1), 256 * kKiB);
    EXPECT_EQ(scale.stepFloor(0), 0u);
    EXPECT_EQ(scale.stepFloor(-4), 0u);
    EXPECT_EQ(scale.stepFloor(40), kGiB);
}

TEST(SizeScaleTest, StepsNeverFallAsSizesGrowForAnyAnchor) {
    for (uint64_t anchor : {uint64_t(0), uint64_t(1), uint64_t(100), 5 * kMiB, 3 * kGiB + 7, UINT64_MAX}) {
        const SizeScale scale(anchor);
        int last = 0;
        for (uint64_t bytes = 0; bytes < UINT64_MAX / 3; bytes = bytes * 3 + 1) {
            const int step = scale.step(bytes);
            EXPECT_GE(step, last) << anchor << " " << bytes;
            EXPECT_GE(step, 0);
            EXPECT_LT(step, SizeScale::kStepCount);
            last = step;
        }
        EXPECT_EQ(scale.step(0), 0) << anchor;
        EXPECT_EQ(scale.step(UINT64_MAX), SizeScale::kStepCount - 1) << anchor;
        if (anchor > 0) {
            EXPECT_EQ(scale.step(anchor), SizeScale::kStepCount - 1) << anchor;
        }
        for (int step = 1; step < SizeScale::kStepCount; ++step)
            EXPECT_LE(scale.stepFloor(step - 1), scale.stepFloor(step)) << anchor;
    }
}

TEST(SizeScaleTest, LegendNamesEachStepsFloor) {
    const SizeScale scale(4 * kGiB);
    EXPECT_EQ(scale.legend(7), "> 1.0 GiB");
    EXPECT_EQ(scale.legend(6), "> 256.0 MiB");
    EXPECT_EQ(scale.legend(1), "> 256.0 KiB");
    EXPECT_EQ(scale.legend(0), "<= 256.0 KiB");
    EXPECT_EQ(scale.legend(-1), scale.legend(0));
    EXPECT_EQ(scale.legend(99), scale.legend(7));
    std::set<std::string> distinct;
    for (int step = 0; step < SizeScale::kStepCount; ++step) distinct.insert(scale.legend(step));
    EXPECT_EQ(distinct.size(), size_t(SizeScale::kStepCount));
    EXPECT_STREQ(SizeScale::uncountedLegend(), "not counted yet");
}

// Relative luminance of an sRGB colour: what the eye orders colours by.
double luminance(const float* rgb) {
    double linear[3];
    for (int i = 0; i < 3; ++i)
        linear[i] = rgb[i] <= 0.04045f ? rgb[i] / 12.92 : std::pow((rgb[i] + 0.055) / 1.055, 2.4);
    return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
}

TEST(SizeScaleTest, ColoursBrightenWithTheStepAndGreyStandsApart) {
    double last = -1.0;
    for (int step = 0; step < SizeScale::kStepCount; ++step) {
        const float* rgb = SizeScale::colour(step);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(rgb[i], 0.0f);
            EXPECT_LE(rgb[i], 1.0f);
        }
        EXPECT_GT(luminance(rgb), last) << step;
        last = luminance(rgb);
        // Every step is clearly coloured, unlike the grey of uncounted folders.
        const float spread =
            std::fmax(rgb[0], std::fmax(rgb[1], rgb[2])) - std::fmin(rgb[0], std::fmin(rgb[1], rgb[2]));
        EXPECT_GT(spread, 0.3f) << step;
    }
    EXPECT_EQ(SizeScale::colour(-2), SizeScale::colour(0));
    EXPECT_EQ(SizeScale::colour(12), SizeScale::colour(SizeScale::kStepCount - 1));
    const float* grey = SizeScale::uncountedColour();
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);
}

}  // namespace
