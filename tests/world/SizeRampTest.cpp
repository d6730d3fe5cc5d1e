// SizeRamp: the log scale of block sizes, the colour bands' limits and
// colours, at and around each edge.
#include "world/SizeRamp.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(SizeRampTest, BlockScaleRunsOnALogScaleFromAThirdToOne) {
    const struct {
        uint64_t bytes;
        float scale;
    } cases[] = {
        {0, 0.3f},
        {1, 0.3f + 0.7f / 30.0f},          // log2(2) = 1
        {(uint64_t(1) << 15) - 1, 0.65f},  // half way in log terms
        {(uint64_t(1) << 30) - 1, 1.0f},
        {uint64_t(1) << 30, 1.0f},
        {uint64_t(1) << 40, 1.0f},  // never larger than the usual block
        {UINT64_MAX, 1.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(blockScaleForBytes(c.bytes), c.scale, 1e-5f) << c.bytes;
    float last = 0.0f;
    for (uint64_t b = 0; b < (uint64_t(1) << 32); b = b * 3 + 1) {
        EXPECT_GT(blockScaleForBytes(b), last) << b;
        last = blockScaleForBytes(b);
    }
}

TEST(SizeRampTest, BandsChangeAtTheirLimits) {
    const struct {
        uint64_t bytes;
        int band;
    } cases[] = {
        {0, 0},
        {4095, 0},
        {4096, 1},
        {65535, 1},
        {65536, 2},
        {(uint64_t(1) << 20) - 1, 2},
        {uint64_t(1) << 20, 3},
        {uint64_t(16) << 20, 4},
        {(uint64_t(256) << 20) - 1, 4},
        {uint64_t(256) << 20, 5},
        {UINT64_MAX, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(sizeBand(c.bytes), c.band) << c.bytes;
    // Out-of-range bands are clamped, and neighbours differ in colour.
    EXPECT_EQ(sizeBandColour(-3), sizeBandColour(0));
    EXPECT_EQ(sizeBandColour(99), sizeBandColour(kSizeBandCount - 1));
    EXPECT_STREQ(sizeBandLabel(99), ">= 256 MiB");
    for (int b = 1; b < kSizeBandCount; ++b) {
        const float* a = sizeBandColour(b - 1);
        const float* c = sizeBandColour(b);
        EXPECT_TRUE(a[0] != c[0] || a[1] != c[1] || a[2] != c[2]) << b;
    }
}

}  // namespace
