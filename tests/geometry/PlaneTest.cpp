// Plane: the three-point constructor's orientation and unit normal, the
// normal-and-offset constructor keeping its vector, and the signed distance.
#include "geometry/Plane.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds planes from three points or from a normal and offset, then checks the stored values and
// the distance, which is the dot product of normal and point plus the offset.
struct ThreePointCase {
    const char* name;
    Vector3 a, b, c;
    Vector3 normal;
    float offset;
};

// The normal follows (b - a) x (c - a), so reversing the point order flips both the normal and the
// offset.
TEST(PlaneTest, ThreePointsGiveAUnitNormalFacingTheCounterClockwiseSide) {
    const float third = 0.577350259f;  // 1 / sqrt(3)
    // In the raised case the edges (2, 0, 0) and (0, 2, 0) give (0, 0, 4), scaled to (0, 0, 1);
    // the offset is then -5, minus the normal's dot product with a point.
    const ThreePointCase cases[] = {
        {"xy plane through the origin", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0},
        {"same points clockwise", {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, -1}, 0},
        {"raised and wide: the length is divided out", {0, 0, 5}, {2, 0, 5}, {0, 2, 5}, {0, 0, 1}, -5},
        {"reversed raised plane", {0, 2, 5}, {2, 0, 5}, {0, 0, 5}, {0, 0, -1}, 5},
        {"slanted through the three unit points", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {third, third, third}, -third},
        {"vertical, facing +x", {3, 0, 0}, {3, 1, 0}, {3, 0, 1}, {1, 0, 0}, -3},
    };
    for (const ThreePointCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Plane plane(c.a, c.b, c.c);
        EXPECT_FLOAT_EQ(plane.normal().x, c.normal.x);
        EXPECT_FLOAT_EQ(plane.normal().y, c.normal.y);
        EXPECT_FLOAT_EQ(plane.normal().z, c.normal.z);
        EXPECT_NEAR(plane.offset(), c.offset, 1e-6);
        // All three points lie on the plane.
        EXPECT_NEAR(plane.distance(c.a), 0, 1e-6);
        // An absolute tolerance, because these zeros come from cancelling terms and may keep a
        // rounding residue.
        EXPECT_NEAR(plane.distance(c.b), 0, 1e-6);
        EXPECT_NEAR(plane.distance(c.c), 0, 1e-6);
    }
}

TEST(PlaneTest, NormalAndOffsetAreKeptAsGiven) {
    const Plane plane(Vector3(0, 0, 2), 1);
    EXPECT_EQ(plane.normal().z, 2);
    EXPECT_EQ(plane.offset(), 1);
    // Not divided by the normal's length: 2 x 1 + 1.
    EXPECT_FLOAT_EQ(plane.distance(Vector3(0, 0, 1)), 3);
    // Only z counts here: 2 x -0.5 + 1 = 0.
    EXPECT_FLOAT_EQ(plane.distance(Vector3(5, -7, -0.5f)), 0);
    EXPECT_FLOAT_EQ(plane.distance(Vector3(0, 0, -1)), -1);
}

TEST(PlaneTest, DistanceIsSignedAndScaledByTheUnitNormal) {
    // This is the plane x + y + z = 1, so (1, 1, 1) gives (3 - 1) / sqrt(3) and the origin (0 - 1)
    // / sqrt(3).
    const Plane plane(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
    const float root3 = std::sqrt(3.0f);
    EXPECT_NEAR(plane.distance(Vector3(1, 1, 1)), 2 / root3, 1e-6);
    EXPECT_NEAR(plane.distance(Vector3(0, 0, 0)), -1 / root3, 1e-6);
    EXPECT_TRUE(std::isnan(plane.distance(Vector3(NAN, 0, 0))));
}

}  // namespace
