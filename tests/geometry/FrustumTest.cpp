// Frustum: the six planes a glFrustum-style volume is built from, and the
// conservative quad test (on-plane counts as inside, NaN counts as behind).
#include "geometry/Frustum.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares each of the frustum's planes with a normal and offset worked out by hand, first for a
// symmetric volume, then for a lopsided one and its copy. The quad test then runs over a table of
// corner sets whose answers follow from those planes. The eye is at the origin looking down -z,
// and a plane's distance is positive on the inner side.
struct PlaneExpectation {
    int index;
    Vector3 normal;
    float offset;
};

// The array reference accepts a table of exactly six rows, and each row names its plane, so the
// row order is free.
void expectPlanes(const Frustum& frustum, const PlaneExpectation (&planes)[6]) {
    for (const PlaneExpectation& p : planes) {
        SCOPED_TRACE(testing::Message() << "plane " << p.index);
        const Plane& plane = frustum.plane(p.index);
        EXPECT_FLOAT_EQ(plane.normal().x, p.normal.x);
        EXPECT_FLOAT_EQ(plane.normal().y, p.normal.y);
        EXPECT_FLOAT_EQ(plane.normal().z, p.normal.z);
        EXPECT_FLOAT_EQ(plane.offset(), p.offset);
    }
}

// The camera's volume: a right angle across and up, from 1 to 100 units.
Frustum cameraFrustum() { return Frustum(-1, 1, -1, 1, 1, 100); }

TEST(FrustumTest, CameraFrustumPlanes) {
    // 1 / sqrt(2): the side planes lie at 45 degrees, so the left normal is (1, 0, -1) scaled to
    // unit length.
    const float h = 0.70710677f;
    // The near distance is -z - 1, which is 0 at z = -1 and 9 at z = -10. Side planes pass through
    // the eye, hence offset 0.
    const PlaneExpectation planes[6] = {
        {Frustum::Near, {0, 0, -1}, -1},  {Frustum::Far, {0, 0, 1}, 100},   {Frustum::Left, {h, 0, -h}, 0},
        {Frustum::Right, {-h, 0, -h}, 0}, {Frustum::Bottom, {0, h, -h}, 0}, {Frustum::Top, {0, -h, -h}, 0},
    };
    expectPlanes(cameraFrustum(), planes);
}

TEST(FrustumTest, AsymmetricFrustumNormalsPointInwards) {
    // L -1, R 3, B -2, T 0.5, N 2, F 10.
    const float l = 1 / std::sqrt(5.0f), r = 1 / std::sqrt(13.0f);
    // Each root is the length of an unscaled side normal made of N and that side's edge: the top
    // one is (0, -2, -0.5), whose squared length is 4 + 0.25.
    const float b = 1 / std::sqrt(8.0f), t = 1 / std::sqrt(4.25f);
    const PlaneExpectation planes[6] = {
        {Frustum::Near, {0, 0, -1}, -2},          {Frustum::Far, {0, 0, 1}, 10},
        {Frustum::Left, {2 * l, 0, -1 * l}, 0},   {Frustum::Right, {-2 * r, 0, -3 * r}, 0},
        {Frustum::Bottom, {0, 2 * b, -2 * b}, 0}, {Frustum::Top, {0, -2 * t, -0.5f * t}, 0},
    };
    // All four edges differ in size, so a swapped side or a lost sign shows up. The far plane is
    // five times as distant as the near one, which puts its corners at x -5 and 15, y -10 and 2.5.
    const Frustum frustum(-1, 3, -2, 0.5f, 2, 10);
    expectPlanes(frustum, planes);

    // The four far corners are inside every plane (up to rounding).
    for (float x : {-5.0f, 15.0f})
        for (float y : {-10.0f, 2.5f})
            for (int i = 0; i < 6; ++i) EXPECT_GT(frustum.plane(i).distance(Vector3(x, y, -10)), -1e-5) << i;

    const Frustum copy(frustum);
    expectPlanes(copy, planes);
}

struct QuadCase {
    const char* name;
    Vector3 a, b, c, d;
    // False only when all four corners are behind one and the same plane; a quad outside the
    // volume may therefore still count as visible.
    bool visible;
};

TEST(FrustumTest, QuadVisible) {
    // Every ordered comparison with NaN is false, so a corner must pass by "distance >= 0";
    // rejecting by "distance < 0" would let NaN corners through.
    const float nan = std::nanf("");
    const QuadCase cases[] = {
        {"corners on the near plane and the side planes", {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, true},
        {"corners on the far plane", {-100, -100, -100}, {100, -100, -100}, {100, 100, -100}, {-100, 100, -100}, true},
        {"wholly inside", {-1, -1, -10}, {1, -1, -10}, {1, 1, -10}, {-1, 1, -10}, true},
        {"nearer than the near plane",
         {-0.2f, -0.2f, -0.5f},
         {0.2f, -0.2f, -0.5f},
         {0.2f, 0.2f, -0.5f},
         {-0.2f, 0.2f, -0.5f},
         false},
        {"behind the eye", {-1, -1, 3}, {1, -1, 3}, {1, 1, 3}, {-1, 1, 3}, false},
        {"beyond the far plane", {-1, -1, -101}, {1, -1, -101}, {1, 1, -101}, {-1, 1, -101}, false},
        {"straddling the left plane", {-12, -1, -10}, {-8, -1, -10}, {-8, 1, -10}, {-12, 1, -10}, true},
        {"wholly left", {-15, -1, -10}, {-12, -1, -10}, {-12, 1, -10}, {-15, 1, -10}, false},
        {"wholly right", {12, -1, -10}, {15, -1, -10}, {15, 1, -10}, {12, 1, -10}, false},
        {"wholly below", {-1, -15, -10}, {1, -15, -10}, {1, -12, -10}, {-1, -12, -10}, false},
        {"wholly above", {-1, 12, -10}, {1, 12, -10}, {1, 15, -10}, {-1, 15, -10}, false},
        {"one corner outside each side plane", {-11, 0, -10}, {11, 0, -10}, {0, -11, -10}, {0, 11, -10}, true},
        {"beside a corner of the volume, behind no single plane",
         {-12, 9, -10},
         {-9, 12, -10},
         {-12, 12, -10},
         {-12, 12, -10},
         true},
        {"crossing the near plane", {0, 0, -0.5f}, {0, 0, -0.5f}, {0, 0, -0.5f}, {0, 0, -2}, true},
        {"all corners NaN", {nan, nan, nan}, {nan, nan, nan}, {nan, nan, nan}, {nan, nan, nan}, false},
        {"NaN corner with the others inside", {nan, 0, 0}, {0, 0, -5}, {1, 0, -5}, {0, 1, -5}, true},
        {"NaN corner with the others nearer than the near plane",
         {0, 0, nan},
         {0, 0, -0.5f},
         {0.1f, 0, -0.5f},
         {0, 0.1f, -0.5f},
         false},
    };
    // At z = -10 the sides are at x and y of -10 and 10. A corner at x = -12 is behind the left
    // plane and one at x = -8 is not, so the straddling quad stays visible.
    const Frustum frustum = cameraFrustum();
    for (const QuadCase& c : cases) EXPECT_EQ(frustum.quadVisible(c.a, c.b, c.c, c.d), c.visible) << c.name;
}

}  // namespace
