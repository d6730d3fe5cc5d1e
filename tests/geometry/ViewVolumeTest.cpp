// The CPU copy of GL's transform that the culling relies on: projections of
// quads (near-plane clipping included), a box's nearest depth, box tests against the view volume
// behind a screen rectangle, the near plane's part below a floor, pixel
// centres of a rectangle, and the pixels a thin slit can open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/ScreenRect.h"
#include "geometry/ViewVolume.h"
#include "geometry/VisibleRegion.h"

namespace {

// glFrustum(-1, 1, -1, 1, 1, 1000) and a 640 x 480 viewport, as the viewer sets them.
const float kC = -1001.0f / 999.0f;
const float kD = -2000.0f / 999.0f;
const float kProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, kC, -1, 0, 0, kD, 0};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// World -> eye turning the view to the horizon: eye y is world z, eye z is -world y.
const float kLevel[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
const int kViewport[4] = {0, 0, 640, 480};

void expectRect(const ScreenRect& r, float x0, float y0, float x1, float y1) {
    EXPECT_NEAR(r.x0, x0, 1e-3);
    EXPECT_NEAR(r.y0, y0, 1e-3);
    EXPECT_NEAR(r.x1, x1, 1e-3);
    EXPECT_NEAR(r.y1, y1, 1e-3);
}

TEST(ViewVolumeTest, ProjectsQuadsAndClipsThemToTheNearPlane) {
    const ViewVolume view(kIdentity, kProjection, kViewport);
    const Vector3 square[4] = {Vector3(-1, -1, -2), Vector3(1, -1, -2), Vector3(1, 1, -2), Vector3(-1, 1, -2)};
    expectRect(view.projectPolygon(square, 4), 160, 120, 480, 360);

    // A floor from 0.5 to 3 units ahead, one unit below the eye: only its
    // part beyond the near plane counts, from the screen's bottom edge up
    // to where the floor's far edge lies.
    const Vector3 floor[4] = {Vector3(-1, -1, -0.5f), Vector3(1, -1, -0.5f), Vector3(1, -1, -3), Vector3(-1, -1, -3)};
    expectRect(view.projectPolygon(floor, 4), 0, 0, 640, 160);

    const Vector3 behind[4] = {Vector3(-1, -1, 2), Vector3(1, -1, 2), Vector3(1, 1, 0.5f), Vector3(-1, 1, 0.5f)};
    EXPECT_TRUE(view.projectPolygon(behind, 4).empty());
    const Vector3 beyond[4] = {Vector3(-1, -1, -1001), Vector3(1, -1, -1001), Vector3(1, 1, -1001),
                               Vector3(-1, 1, -1001)};
    EXPECT_TRUE(view.projectPolygon(beyond, 4).empty());

    // A box crossing the near plane is the whole viewport; a small one ahead its own bounds.
    expectRect(view.projectBox(Vector3(-0.1f, -0.1f, -3), Vector3(0.1f, 0.1f, 1)), 0, 0, 640, 480);
    expectRect(view.projectBox(Vector3(-0.5f, -0.5f, -2), Vector3(0.5f, 0.5f, -2)), 240, 180, 400, 300);
}

// The outline GL rasterizes of a flat polygon: corners in front kept as
// projected, the near plane's cut added at depth 0, nothing for a polygon
// wholly behind it.
TEST(ViewVolumeTest, WindowPolygonClipsToTheNearPlaneAsGlDoes) {
    const ViewVolume view(kIdentity, kProjection, kViewport);
    auto clipOf = [&view](double x, double y, double z, double* out) { view.clipOf(x, y, z, out); };
    // The floor of the test above: one unit below the eye from 0.5 to 3 units ahead.
    double floor[4][4];
    clipOf(-1, -1, -0.5, floor[0]);
    clipOf(1, -1, -0.5, floor[1]);
    clipOf(1, -1, -3, floor[2]);
    clipOf(-1, -1, -3, floor[3]);
    WindowPoint out[5];
    ASSERT_EQ(view.windowPolygon(floor, 4, out), 4);
    // The cut at one unit ahead meets the screen's bottom corners at depth 0.
    EXPECT_NEAR(out[0].x, 640, 1e-9);
    EXPECT_NEAR(out[0].y, 0, 1e-9);
    EXPECT_EQ(out[0].depth, 0.0);
    double x = 0, y = 0, depth = 0;
    ASSERT_TRUE(view.projectPoint(Vector3(1, -1, -3), x, y, depth));
    EXPECT_NEAR(out[1].x, x, 1e-9);
    EXPECT_NEAR(out[1].y, y, 1e-9);
    EXPECT_NEAR(out[1].depth, depth, 1e-12);
    EXPECT_NEAR(out[3].x, 0, 1e-9);
    EXPECT_EQ(out[3].depth, 0.0);
    // One corner behind the eye's near plane: five corners.
    double corner[4][4];
    clipOf(-1, -1, -3, corner[0]);
    clipOf(1, -1, -3, corner[1]);
    clipOf(1, 1, -0.5, corner[2]);
    clipOf(-1, 1, -3, corner[3]);
    EXPECT_EQ(view.windowPolygon(corner, 4, out), 5);
    double behind[4][4];
    clipOf(-1, -1, -0.5, behind[0]);
    clipOf(1, -1, -0.5, behind[1]);
    clipOf(1, 1, 2, behind[2]);
    clipOf(-1, 1, 2, behind[3]);
    EXPECT_EQ(view.windowPolygon(behind, 4, out), 0);
}

// The nearest window depth of a box is that of its nearest corner, however
// the box is turned to the view, and 0 once it reaches the near plane.
TEST(ViewVolumeTest, NearestDepthOfABoxIsItsNearestCornersAndZeroAtTheNearPlane) {
    for (const float* modelview : {kIdentity, kLevel}) {
        const ViewVolume view(modelview, kProjection, kViewport);
        const bool level = modelview == kLevel;
        // Two to five units ahead of the eye, off to one side.
        const Vector3 lo = level ? Vector3(0.5f, 2, -1) : Vector3(0.5f, -1, -5);
        const Vector3 hi = level ? Vector3(1.5f, 5, 1) : Vector3(1.5f, 1, -2);
        double x = 0, y = 0, nearCorner = 0, farCorner = 0;
        ASSERT_TRUE(view.projectPoint(level ? Vector3(0.5f, 2, 1) : Vector3(0.5f, 1, -2), x, y, nearCorner));
        ASSERT_TRUE(view.projectPoint(level ? Vector3(1.5f, 5, -1) : Vector3(1.5f, -1, -5), x, y, farCorner));
        EXPECT_NEAR(view.nearestDepth(lo, hi), nearCorner, 1e-12);
        EXPECT_LT(nearCorner, farCorner);
        // Stretched back towards the eye past the near plane.
        const Vector3 reaching = level ? Vector3(0.5f, 0.5f, -1) : Vector3(0.5f, -1, -5);
        const Vector3 reachingHi = level ? hi : Vector3(1.5f, 1, -0.5f);
        EXPECT_EQ(view.nearestDepth(reaching, reachingHi), 0.0);
    }
}

TEST(ViewVolumeTest, BottomlessColumnsMeetTheViewVolumeBehindARectangle) {
    const ViewVolume view(kIdentity, kProjection, kViewport);
    const float down = -VisibleRegion::kBottomless;
    const ScreenRect all = view.viewportRect();
    const ScreenRect leftHalf(0, 0, 320, 480);
    const ScreenRect rightPart(330, 0, 640, 480);
    struct Case {
        Vector3 lo, hi;
        ScreenRect rect;
        bool shows;
    } cases[] = {
        // Far to the side, but deep enough it comes into view.
        {Vector3(5, -0.5f, down), Vector3(6, 0.5f, -2), all, true},
        {Vector3(5, -0.5f, -3), Vector3(6, 0.5f, -2), all, false},  // the same, cut short
        // Left of the axis at every depth: it nears the screen's centre
        // from the left, however deep it goes, and never passes it.
        {Vector3(-6, -0.5f, down), Vector3(-5, 0.5f, -2), leftHalf, true},
        {Vector3(-6, -0.5f, down), Vector3(-5, 0.5f, -2), rightPart, false},
        // Behind the eye.
        {Vector3(-1, -1, 0.5f), Vector3(1, 1, 2), all, false},
        {Vector3(-1, -1, down), Vector3(1, 1, -2), ScreenRect(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view.boxMayShow(c.lo, c.hi, c.rect), c.shows) << c.lo.x << " " << c.lo.z << " " << c.rect.x0;
}

TEST(ViewVolumeTest, NearRectanglePartBelowAHeight) {
    auto below = [](const ViewVolume& view, float z) {
        return view.projectNearPiece(view.nearRectangle().keptWhere(0, 0, -1, z));
    };
    // Looking down the world's -z: the near rectangle lies at z = -1.
    const ViewVolume down(kIdentity, kProjection, kViewport);
    expectRect(below(down, -0.5f), 0, 0, 640, 480);
    EXPECT_TRUE(below(down, -2).empty());
    // Looking at the horizon: world z is up on screen, so below 0 is the lower half.
    const ViewVolume level(kLevel, kProjection, kViewport);
    expectRect(below(level, 0), 0, 0, 640, 240);
    // And the part of that inside a column: x from 0 to 0.5 is the screen's
    // third quarter across.
    expectRect(level.projectNearPiece(level.nearRectangle().keptWhere(0, 0, -1, 0).keptInColumn(0, -5, 0.5f, 5)), 320,
               0, 480, 240);
}

TEST(ScreenRectTest, PixelsAreThoseWhoseCentresLieInside) {
    struct Case {
        ScreenRect rect;
        PixelBox box;
    } cases[] = {
        {ScreenRect(10.46f, 20.5f, 12.54f, 20.5f), PixelBox{10, 20, 3, 1}},
        {ScreenRect(10.6f, 20, 11.4f, 30), PixelBox{0, 0, 0, 0}},  // between two centres
        {ScreenRect(0, 0, 640, 480), PixelBox{0, 0, 640, 480}},
        {ScreenRect(), PixelBox{0, 0, 0, 0}},
        {ScreenRect(-1e30f, -1e30f, 1e30f, 5), PixelBox{-1000000000, -1000000000, 2000000001, 1000000005}},
    };
    for (const Case& c : cases) {
        const PixelBox b = c.rect.pixels();
        EXPECT_EQ(b.x, c.box.x) << c.rect.x0;
        EXPECT_EQ(b.y, c.box.y) << c.rect.x0;
        EXPECT_EQ(b.width, c.box.width) << c.rect.x0;
        EXPECT_EQ(b.height, c.box.height) << c.rect.x0;
        EXPECT_EQ(c.rect.coversPixelCentre(), c.box.width > 0);
    }
}

TEST(ViewVolumeTest, ThinSlitOpensPixelsOnlyWhereItCrossesTheirCentres) {
    const ViewVolume view(kIdentity, kProjection, kViewport);
    const ScreenRect all = view.viewportRect();
    // x on screen is 320 + 160 x at depth 2: x = -1.371875 lands on 100.5.
    auto column = [&](float screenX) {
        std::vector<ScreenRect> out;
        const float x = (screenX - 320.0f) / 160.0f;
        view.slitPixels(Vector3(x, -0.5f, -2), Vector3(x, 0.5f, -2), 1e-6f, all, out);
        return out;
    };
    const std::vector<ScreenRect> onCentres = column(100.5f);
    ASSERT_EQ(onCentres.size(), 1u);                           // one merged run
    expectRect(onCentres[0], 100.5f, 180.5f, 100.5f, 299.5f);  // y from 180 to 300
    EXPECT_TRUE(column(100.0f).empty());
    EXPECT_TRUE(column(100.3f).empty());

    // A slanted slit opens isolated pixels, each on the line.
    std::vector<ScreenRect> out;
    view.slitPixels(Vector3(-1, -0.3f, -2), Vector3(1, 0.4f, -2), 1e-6f, all, out);
    EXPECT_FALSE(out.empty());
    EXPECT_LT(out.size(), 20u);
    for (const ScreenRect& r : out) {
        const float t = (r.x0 - 160.0f) / 320.0f;
        EXPECT_NEAR(r.y0, 240.0f + 120.0f * (-0.3f + 0.7f * t), 0.02f);
    }
    // Inside a clip rectangle only.
    out.clear();
    const float x = (100.5f - 320.0f) / 160.0f;
    view.slitPixels(Vector3(x, -0.5f, -2), Vector3(x, 0.5f, -2), 1e-6f, ScreenRect(0, 200, 640, 210), out);
    ASSERT_EQ(out.size(), 1u);
    expectRect(out[0], 100.5f, 200.5f, 100.5f, 209.5f);
}

// runsOnly leaves out exactly the slits whose pixels all stand alone: over
// segments of every slope and slit widths up to a pixel and more, a slit
// with a run of two or more pixels is still listed in full.
TEST(ViewVolumeTest, RunsOnlyDropsOnlySlitsOfSinglePixels) {
    const ViewVolume view(kIdentity, kProjection, kViewport);
    const ScreenRect all = view.viewportRect();
    int dropped = 0, kept = 0;
    for (int k = 0; k < 400; ++k) {
        const float angle = float(k) * 0.0157f;  // about 0 to 2 pi
        const float length = 0.2f + 0.002f * float(k % 50);
        const Vector3 a(-0.3f + 0.001f * float(k), -0.1f, -2.0f);
        const Vector3 b(a.x + length * std::cos(angle), a.y + length * std::sin(angle), -2.0f - 0.001f * float(k % 7));
        for (float width : {1e-6f, 1e-3f, 4e-3f, 2e-2f}) {
            std::vector<ScreenRect> every, runs;
            view.slitPixels(a, b, width, all, every);
            view.slitPixels(a, b, width, all, runs, true);
            const bool anyRun = std::any_of(every.begin(), every.end(),
                                            [](const ScreenRect& r) { return r.x0 != r.x1 || r.y0 != r.y1; });
            if (runs.empty()) {
                EXPECT_FALSE(anyRun) << "angle " << angle << " width " << width;
                dropped += every.empty() ? 0 : 1;
            } else {
                ASSERT_EQ(runs.size(), every.size());
                for (size_t i = 0; i < runs.size(); ++i)
                    expectRect(runs[i], every[i].x0, every[i].y0, every[i].x1, every[i].y1);
                ++kept;
            }
        }
    }
    EXPECT_GT(dropped, 100);  // slanted thin slits are the common case
    EXPECT_GT(kept, 10);      // lines near a row or column, and wide slits
}

}  // namespace
