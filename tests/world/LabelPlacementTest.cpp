// LabelPlacement: names centred on what they name, skipped when what they
// name is too small on screen or out of view. The view is worked out by
// hand: the eye at the origin looking down -z through the viewer's frustum
// (near 1, far 1000, half extents 1), on a 640 x 480 viewport, so a point
// (x, y, z) lands on pixel (320 + 320 x / -z, 240 + 240 y / -z).
#include "world/LabelPlacement.h"

#include <gtest/gtest.h>

#include "geometry/ViewVolume.h"

namespace {

ViewVolume handView() {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // glFrustum(-1, 1, -1, 1, 1, 1000), column-major.
    const float n = 1.0f, f = 1000.0f;
    const float projection[16] = {n, 0, 0, 0, 0, n, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    const int viewport[4] = {0, 0, 640, 480};
    return ViewVolume(identity, projection, viewport);
}

const ScreenRect kWhole(0, 0, 640, 480);

TEST(LabelPlacementTest, OpeningNamesAreCentredOrSkipped) {
    const ViewVolume view = handView();
    // An opening 1 unit square at z = -2: pixels 240..400 across, 180..300 up.
    const Vector3 nearCorner(-0.5f, -0.5f, -2.0f), farCorner(0.5f, 0.5f, -2.0f);
    const struct {
        const char* name;
        float width, height;
        ScreenRect clip;
        bool shown;
        float x, y;
    } cases[] = {
        {"fits", 100, 10, kWhole, true, 270, 235},
        {"just fits with the margin", 156, 10, kWhole, true, 242, 235},
        {"too wide", 157, 10, kWhole, false, 0, 0},
        {"too high", 20, 121, kWhole, false, 0, 0},
        {"clip narrows the opening", 100, 10, ScreenRect(300, 0, 640, 480), false, 0, 0},
        {"clip keeps the centre and enough width", 50, 10, ScreenRect(260, 0, 640, 480), true, 295, 235},
        {"clip off the centre", 20, 10, ScreenRect(330, 0, 640, 480), false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LabelSpot spot;
        ASSERT_EQ(placeOpeningLabel(view, nearCorner, farCorner, 0.0f, c.width, c.height, c.clip, spot), c.shown);
        if (!c.shown) continue;
        EXPECT_NEAR(spot.x, c.x, 1e-3);
        EXPECT_NEAR(spot.y, c.y, 1e-3);
        // Window depth of eye z = -2 with near 1, far 1000: clip z is
        // (1001 x 2 - 2000) / 999 over w = 2.
        EXPECT_NEAR(spot.depth, (1.0 + 1.0 / 999.0) * 0.5, 1e-6);
    }
}

TEST(LabelPlacementTest, OpeningsOutOfViewHaveNoName) {
    const ViewVolume view = handView();
    LabelSpot spot;
    // Behind the eye, and beyond the far plane.
    EXPECT_FALSE(
        placeOpeningLabel(view, Vector3(-0.5f, -0.5f, 2.0f), Vector3(0.5f, 0.5f, 2.0f), 0, 10, 10, kWhole, spot));
    EXPECT_FALSE(
        placeOpeningLabel(view, Vector3(-900, -900, -1500), Vector3(900, 900, -1500), 0, 10, 10, kWhole, spot));
    // Lifted: the centre moves with the lift (towards the eye here).
    ASSERT_TRUE(placeOpeningLabel(view, Vector3(0, 0, -4), Vector3(2, 2, -4), 2.0f, 10, 10, kWhole, spot));
    EXPECT_NEAR(spot.x, 320 + 320 * 1.0f / 2.0f - 5, 1e-3);
}

TEST(LabelPlacementTest, BlockNamesStandOnBlocksWideEnough) {
    const ViewVolume view = handView();
    // A box 0.4 wide at depth about 2: its screen width is 0.4 / 2 x 320 = 64
    // pixels at its near face, more at its near corners.
    const Vector3 lo(-0.2f, -0.3f, -2.2f), hi(0.2f, 0.1f, -1.8f);
    LabelSpot spot;
    ASSERT_TRUE(placeBlockLabel(view, lo, hi, 60, 10, kWhole, spot));
    // Over the top face's centre (0, -0.1, -1.8), raised by the text's height.
    EXPECT_NEAR(spot.x, 320 - 30, 1e-3);
    EXPECT_NEAR(spot.y, 240 + 240 * -0.1f / 1.8f - 5 + 10, 1e-3);
    EXPECT_FALSE(placeBlockLabel(view, lo, hi, 90, 10, kWhole, spot)) << "wider than the block";
    EXPECT_FALSE(placeBlockLabel(view, lo, hi, 20, 10, ScreenRect(0, 0, 100, 480), spot)) << "outside the clip";
    // A block the near plane cuts: no name.
    EXPECT_FALSE(placeBlockLabel(view, Vector3(-0.2f, -0.2f, -1.5f), Vector3(0.2f, 0.2f, 0.5f), 5, 5, kWhole, spot));
}

}  // namespace

// A name 50 x 10 pixels at (100, 100) on a 1-pixel backing (99..151 across,
// 99..110 up) against one area of the overlay.
TEST(LabelPlacementTest, NamesAreClearOfAnAreaOnlyWhenTheyAndTheirBackingMissIt) {
    LabelSpot spot;
    spot.x = 100;
    spot.y = 100;
    const struct {
        const char* what;
        ScreenRect area;
        bool clear;
    } cases[] = {
        {"far away", ScreenRect(300, 300, 400, 310), true},
        {"over the text", ScreenRect(120, 104, 130, 106), false},
        {"over the backing below the text", ScreenRect(0, 95, 640, 99.5f), false},
        {"touching the backing's right edge", ScreenRect(151, 0, 200, 480), true},
        {"touching the top", ScreenRect(0, 110, 640, 120), true},
        {"an empty area", ScreenRect(), true},
    };
    for (const auto& c : cases) EXPECT_EQ(labelClearOf(spot, 50, 10, 1, {c.area}), c.clear) << c.what;
    EXPECT_TRUE(labelClearOf(spot, 50, 10, 1, {}));
    EXPECT_FALSE(labelClearOf(spot, 50, 10, 1, {ScreenRect(300, 300, 400, 310), ScreenRect(100, 100, 101, 101)}))
        << "any one area is enough";
}
