// Camera: pose from position and angles, moves along the pose's axes as they
// stood at the request, the pitch clamp and the single yaw/roll wrap, and the
// pose lagging one update behind the position.
#include "camera/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void expectVector(const Vector3& actual, const Vector3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(CameraTest, NewCameraWithNullsIsTheIdentityAtTheOrigin) {
    const Camera camera;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(camera.data()[i], kIdentity[i]) << i;
    expectVector(Vector3(camera.eyePosition()), Vector3(0, 0, 0), 0);
    expectVector(camera.velocity(), Vector3(0, 0, 0), 0);
    expectVector(camera.angles(), Vector3(0, 0, 0), 0);
    EXPECT_EQ(camera.eyePosition(), camera.data() + 12);
}

TEST(CameraTest, ConstructorBuildsPoseFromPositionAndAngles) {
    const Vector3 position(1, -2, 3);
    const Vector3 angles(30, 40, 50);
    const Camera camera(&position, &angles);

    Matrix expected(1, -2, 3);
    expected.rotate(50, 2);  // roll
    expected.rotate(40, 1);  // yaw
    expected.rotate(30, 0);  // pitch
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(camera.data()[i], expected.data()[i]) << i;
    expectVector(Vector3(camera.eyePosition()), position, 0);

    // Pitch alone tilts the viewing direction (-Z column) up towards +y.
    const Vector3 pitchOnly(30, 0, 0);
    const Camera pitched(nullptr, &pitchOnly);
    EXPECT_GT(-pitched.data()[9], 0.49f);
    expectVector(pitched.position(), Vector3(0, 0, 0), 0);
}

TEST(CameraTest, FrustumIsTheNinetyDegreeEyeSpaceVolume) {
    const Camera camera;
    const Frustum& frustum = camera.frustum();
    EXPECT_FLOAT_EQ(frustum.plane(Frustum::Near).offset(), -1);
    EXPECT_FLOAT_EQ(frustum.plane(Frustum::Far).offset(), 100);
    EXPECT_FLOAT_EQ(frustum.plane(Frustum::Left).normal().x, 0.70710677f);
    EXPECT_FLOAT_EQ(frustum.plane(Frustum::Top).normal().y, -0.70710677f);
    EXPECT_TRUE(frustum.quadVisible({-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}));
}

struct TurnCase {
    const char* name;
    int axis;
    std::vector<float> turns;  // degrees, applied in order
    float expected;            // the angle of that axis afterwards
};

TEST(CameraTest, TurnClampsPitchAndWrapsYawAndRollOnce) {
    const TurnCase cases[] = {
        {"pitch past the top clamps", 0, {100}, 90},
        {"then past the bottom", 0, {100, -200}, -90},
        {"exactly up is kept", 0, {90}, 90},
        {"exactly down is kept", 0, {-45, -45}, -90},
        {"pitch within range adds", 0, {30, -50}, -20},
        {"clamped pitch turns back at once", 0, {200, -10}, 80},
        {"yaw below zero wraps up", 1, {-10}, 350},
        {"yaw above a circle wraps down", 1, {370}, 10},
        {"yaw of exactly a circle wraps to zero", 1, {360}, 0},
        {"yaw wraps only once", 1, {800}, 440},
        {"yaw wraps only once downwards", 1, {-400}, -40},
        {"yaw accumulates across calls", 1, {200, 200}, 40},
        {"roll wraps like yaw", 2, {-90}, 270},
        {"roll wraps only once", 2, {730}, 370},
    };
    for (const TurnCase& c : cases) {
        Camera camera;
        for (float degrees : c.turns) camera.turn(degrees, c.axis);
        EXPECT_FLOAT_EQ(camera.angles()[c.axis], c.expected) << c.name;
        for (int other = 0; other < 3; ++other) {
            if (other != c.axis) {
                EXPECT_EQ(camera.angles()[other], 0) << c.name;
            }
        }
    }
}

TEST(CameraTest, TurnAboutAnUnknownAxisChangesNothing) {
    Camera camera;
    camera.turn(45, 3);
    camera.turn(45, -1);
    expectVector(camera.angles(), Vector3(0, 0, 0), 0);
}

TEST(CameraTest, TurnShowsInThePoseOnlyAfterTheNextUpdate) {
    Camera camera;
    camera.turn(90, 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(camera.data()[i], kIdentity[i]) << i;

    camera.update(1);
    const Matrix yawed(90, 1);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(camera.data()[i], yawed.data()[i]) << i;
}

TEST(CameraTest, MovedEyeShowsOnlyAfterTheFollowingUpdate) {
    Camera camera;
    camera.addVelocity(4, 0.5f, 0.1f);
    camera.update(1);
    camera.stop();
    expectVector(camera.position(), Vector3(0, 0, -0.05f), 1e-7f);
    expectVector(Vector3(camera.eyePosition()), Vector3(0, 0, 0), 0);
    expectVector(camera.velocity(), Vector3(0, 0, 0), 0);

    camera.update(1);  // zero velocity: rebuilds without moving
    expectVector(Vector3(camera.eyePosition()), Vector3(0, 0, -0.05f), 1e-7f);
    expectVector(camera.position(), Vector3(0, 0, -0.05f), 1e-7f);
}

TEST(CameraTest, UpdateMovesByDtTimesVelocityAndKeepsTheVelocity) {
    Camera camera;
    camera.addVelocity(1, 2, 1);  // +x at 2 units
    camera.update(0.25f);
    camera.update(0.5f);
    expectVector(camera.position(), Vector3(1.5f, 0, 0), 1e-6f);
    expectVector(camera.velocity(), Vector3(2, 0, 0), 0);
    expectVector(Vector3(camera.eyePosition()), Vector3(0.5f, 0, 0), 1e-6f);
}

struct DirectionCase {
    int direction;
    Vector3 velocity;  // on a new camera, with factors 2 and 3
};

TEST(CameraTest, AddVelocityFollowsTheIdentityPoseAxes) {
    const DirectionCase cases[] = {
        {0, {-6, 0, 0}}, {1, {6, 0, 0}}, {2, {0, 6, 0}},  {3, {0, -6, 0}},  {4, {0, 0, -6}},
        {5, {0, 0, 6}},  {6, {0, 0, 0}}, {-1, {0, 0, 0}}, {100, {0, 0, 0}},
    };
    for (const DirectionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction);
        Camera camera;
        camera.addVelocity(c.direction, 2, 3);
        expectVector(camera.velocity(), c.velocity, 0);
    }
}

TEST(CameraTest, VelocitiesAddUpAndStopClearsThem) {
    Camera camera;
    camera.addVelocity(4, 0.5f, 1);
    camera.addVelocity(5, 0.5f, 1);  // forward and back cancel
    camera.addVelocity(2, 1, 1);
    camera.addVelocity(1, 1, 0.5f);
    expectVector(camera.velocity(), Vector3(0.5f, 1, 0), 0);
    camera.stop();
    expectVector(camera.velocity(), Vector3(0, 0, 0), 0);
}

TEST(CameraTest, ForwardAfterAYawOfNinetyHeadsTowardsMinusX) {
    Camera camera;
    camera.turn(90, 1);
    camera.addVelocity(4, 1, 1);  // pose not yet rebuilt: still the old -z
    expectVector(camera.velocity(), Vector3(0, 0, -1), 0);
    camera.stop();

    camera.update(1);
    camera.addVelocity(4, 1, 1);
    // The small z part is the cosine of the 3.1415-based quarter turn.
    EXPECT_NEAR(camera.velocity().x, -1, 1e-7);
    EXPECT_EQ(camera.velocity().y, 0);
    EXPECT_NEAR(camera.velocity().z, -4.63287e-5f, 2e-8);

    camera.update(2);
    EXPECT_NEAR(camera.position().x, -2, 1e-6);
    EXPECT_NEAR(camera.position().z, -9.26574e-5f, 4e-8);
}

TEST(CameraTest, DirectionsAfterPitchAndRoll) {
    // Pitch 90 looks along world +y, with the camera's up on world +z...
    const Vector3 up(90, 0, 0);
    Camera pitched(nullptr, &up);
    pitched.addVelocity(4, 1, 1);
    EXPECT_NEAR(pitched.velocity().y, 1, 1e-6);
    pitched.stop();
    pitched.addVelocity(2, 1, 1);
    EXPECT_NEAR(pitched.velocity().z, 1, 1e-6);

    // ...and roll 90 turns the right-hand direction onto world +y.
    const Vector3 rolled(0, 0, 90);
    Camera camera(nullptr, &rolled);
    camera.addVelocity(1, 1, 1);
    EXPECT_NEAR(camera.velocity().x, 0, 1e-4);
    EXPECT_NEAR(camera.velocity().y, 1, 1e-6);
}

// The pose made from anglesFacing looks along the direction it was given:
// its -Z column (where W flies and the crosshair points) is that direction,
// as near as the rotation's 3.1415-based turns allow.
TEST(CameraTest, AnglesFacingLookAlongTheDirection) {
    const Vector3 directions[] = {
        Vector3(0, 0, -1),
        Vector3(0, 1, 0),
        Vector3(1, 0, 0),
        Vector3(-1, 0, -1),
        Vector3(0.3f, -0.5f, -0.8f),
        Vector3(-0.2f, -0.9f, -0.1f),
        Vector3(5, 5, -2),
    };
    for (const Vector3& d : directions) {
        const Vector3 angles = anglesFacing(d);
        const Camera camera(nullptr, &angles);
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const float* pose = camera.data();
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(-pose[8 + a], d[a] / length, 2e-4f) << d.x << " " << d.y << " " << d.z << " axis " << a;
    }
}

}  // namespace
