// Block places from their index against the walk the layout has always
// made (x along a row, then the next row, then the next layer), bit for
// bit, so the pixels stay the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "world/BlockGrid.h"

namespace {

// The layout as a running walk over the files, counters carried along.
std::vector<Vector3> walkedPlaces(size_t fileCount) {
    const size_t layers = fileCount / 9 + 1;
    const size_t g = size_t(std::sqrt(double(fileCount) / double(layers))) + 1;
    const float gf = float(g);
    const float lf = float(layers);
    std::vector<Vector3> out;
    size_t i = 0, j = 0, layer = 0;
    for (size_t k = 0; k < fileCount; ++k) {
        out.emplace_back(2.0f * (float(i) / gf - 0.5f) + 1.0f / (2.0f * gf),
                         2.0f * (float(j) / gf - 0.5f) + 1.0f / (2.0f * gf), float(layer) / lf - 1.0f + 1.0f / lf);
        if (++i == g) {
            i = 0;
            if (++j == g) {
                j = 0;
                ++layer;
            }
        }
    }
    return out;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(BlockGridTest, PlacesMatchTheRunningWalkBitForBit) {
    for (size_t files : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(8), size_t(9), size_t(10), size_t(35),
                         size_t(36), size_t(100), size_t(257), size_t(1000), size_t(4099)}) {
        SCOPED_TRACE("files: " + std::to_string(files));
        const BlockGrid grid(files);
        const std::vector<Vector3> walked = walkedPlaces(files);
        for (size_t k = 0; k < files; ++k) {
            const Vector3 p = grid.position(k);
            ASSERT_TRUE(sameBits(p.x, walked[k].x) && sameBits(p.y, walked[k].y) && sameBits(p.z, walked[k].z)) << k;
        }
    }
}

TEST(BlockGridTest, LayersAndSideFollowTheFileCount) {
    struct Case {
        size_t files, layers, side;
    };
    const Case cases[] = {{0, 1, 1}, {1, 1, 2}, {4, 1, 3}, {9, 2, 3}, {35, 4, 3}, {36, 5, 3}, {1000, 112, 3}};
    for (const Case& c : cases) {
        const BlockGrid grid(c.files);
        EXPECT_EQ(grid.layers, c.layers) << c.files;
        EXPECT_EQ(grid.side, c.side) << c.files;
    }
}
