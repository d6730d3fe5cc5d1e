// Flights: the pose is a function of the time flown, eased at both ends,
// turning the short way round, landing exactly on the target whatever the
// frame times; and Camera::setPose gives the pose the constructor would.
#include "camera/Flight.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "camera/Camera.h"

namespace {

// Compares with plain equality and no tolerance, so a pose that is off by one rounding step fails;
// only -0 and 0 count as the same.
void expectSame(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.z, b.z) << what;
}

// Flies with frames of `dt` seconds for `total` seconds (or to the landing)
// and returns the pose reached.
void fly(Flight& flight, double dt, double total, Vector3& position, Vector3& angles) {
    // t is the time flown before each frame. The 1e-12 keeps a sum that rounds to just under total
    // from adding one more frame. A frame time that does not divide total overruns it: 0.016 s
    // frames for 0.5 s make 32 frames, 0.512 s.
    for (double t = 0.0; t + 1e-12 < total && flight.active(); t += dt) flight.advance(dt, position, angles);
}

}  // namespace

TEST(FlightTest, LandsExactlyOnTheTargetAtAnyFrameRate) {
    const Vector3 from(0.0f, 0.0f, 0.0f);
    // Yaw goes the short way from 350 up through 360, yet the landing must give exactly the
    // target's 0, not 360.
    const Vector3 fromAngles(-30.0f, 350.0f, 0.0f);
    const Vector3 to(0.25f, -0.3f, -1.88f);
    const Vector3 toAngles(0.0f, 0.0f, 0.0f);
    for (double dt : {0.016, 0.5, 0.1, 1.0 / 3.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << dt << " s frames");
        Flight flight;
        flight.start(from, fromAngles, to, toAngles);
        EXPECT_TRUE(flight.active());
        Vector3 position = from;
        Vector3 angles = fromAngles;
        // The flight lasts one second by default, so the 2.0 s frame passes its end in one step.
        // Ten seconds is only a limit that ends the loop if a flight never lands.
        fly(flight, dt, 10.0, position, angles);
        EXPECT_FALSE(flight.active());
        expectSame(position, to, "position");
        expectSame(angles, toAngles, "angles");
    }
}

TEST(FlightTest, ThePoseDependsOnTheTimeFlownNotOnHowItWasCut) {
    const Vector3 from(1.0f, 2.0f, 3.0f);
    const Vector3 to(-3.0f, 6.0f, -9.0f);
    const Vector3 angles0(10.0f, 20.0f, 30.0f);
    const Vector3 angles1(-50.0f, 300.0f, 0.0f);
    Vector3 expectedPosition;
    Vector3 expectedAngles;
    {
        Flight whole;
        whole.start(from, angles0, to, angles1);
        // One single step to the midpoint is the reference for the flights cut into frames below.
        whole.advance(0.5, expectedPosition, expectedAngles);
    }
    // Frame times that add up to exactly half a second in binary.
    for (double dt : {0.25, 0.125, 0.0625, 0.03125}) {
        SCOPED_TRACE(testing::Message() << dt << " s frames");
        Flight flight;
        flight.start(from, angles0, to, angles1);
        Vector3 position;
        Vector3 angles;
        fly(flight, dt, 0.5, position, angles);
        expectSame(position, expectedPosition, "position");
        expectSame(angles, expectedAngles, "angles");
        EXPECT_TRUE(flight.active());
    }
    // A 16 ms frame rate comes to the pose of the time it has flown.
    Flight flight;
    flight.start(from, angles0, to, angles1);
    Vector3 position;
    Vector3 angles;
    double flown = 0.0;
    for (int i = 0; i < 31; ++i) {
        flight.advance(0.016, position, angles);
        // Summed frame by frame like the flight's own steps, since 31 * 0.016 may round
        // differently and the comparison below is exact.
        flown += 0.016;
    }
    Vector3 atTime;
    Vector3 anglesAtTime;
    flight.poseAt(flown, atTime, anglesAtTime);
    expectSame(position, atTime, "position at 0.496 s");
    expectSame(angles, anglesAtTime, "angles at 0.496 s");
}

TEST(FlightTest, EasedMidwayPosesAndTheShortWayRound) {
    struct Case {
        const char* what;
        Vector3 fromAngles, toAngles;
        double at;         // seconds
        Vector3 position;  // from (0,0,0) to (2,4,-6)
        Vector3 angles;
    };
    // The yaw cases by hand: 350 to 10 is +20, so midway is 360, given as 0; 20 to 300 is -80 the
    // short way, so midway is -20, given as 340. Pitch is not wrapped: -90 to 90 passes through 0.
    const Case cases[] = {
        // smoothstep: 0 at the ends, 0.5 midway, 0.15625 at a quarter.
        {"midway", {0, 0, 0}, {-90, 90, 0}, 0.5, {1, 2, -3}, {-45, 45, 0}},
        {"a quarter", {0, 0, 0}, {-80, 80, 0}, 0.25, {0.3125f, 0.625f, -0.9375f}, {-12.5f, 12.5f, 0}},
        {"start", {0, 0, 0}, {-90, 90, 0}, 0.0, {0, 0, 0}, {0, 0, 0}},
        {"yaw across north, rightwards", {0, 350, 0}, {0, 10, 0}, 0.5, {1, 2, -3}, {0, 0, 0}},
        {"yaw across north, leftwards", {0, 20, 0}, {0, 300, 0}, 0.5, {1, 2, -3}, {0, 340, 0}},
        {"roll the short way too", {0, 0, 300}, {0, 0, 0}, 0.5, {1, 2, -3}, {0, 0, 330}},
        {"pitch goes straight", {-90, 0, 0}, {90, 0, 0}, 0.5, {1, 2, -3}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Flight flight;
        flight.start(Vector3(0, 0, 0), c.fromAngles, Vector3(2, 4, -6), c.toAngles);
        Vector3 position;
        Vector3 angles;
        flight.poseAt(c.at, position, angles);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(position[a], c.position[a], 1e-5) << c.what << " axis " << a;
            EXPECT_NEAR(angles[a], c.angles[a], 1e-4) << c.what << " angle " << a;
        }
    }
}

TEST(FlightTest, ACancelledFlightMovesNothingMore) {
    Flight flight;
    flight.start(Vector3(0, 0, 0), Vector3(), Vector3(0, 0, -4), Vector3());
    Vector3 position;
    Vector3 angles;
    flight.advance(0.5, position, angles);
    EXPECT_NEAR(position.z, -2.0f, 1e-6);
    flight.cancel();
    EXPECT_FALSE(flight.active());
    const Vector3 kept = position;
    flight.advance(0.5, position, angles);
    // position still holds the midway pose, so an advance that wrote to it after the cancel would
    // show here.
    expectSame(position, kept, "after the cancel");
    // A flight of no length lands at its first step.
    flight.start(Vector3(0, 0, 0), Vector3(), Vector3(1, 1, 1), Vector3(0, 90, 0), 0.0);
    // Both the time flown and the duration are 0 here, so a plain ratio of them would be 0/0; the
    // step must land on the target instead.
    flight.advance(0.0, position, angles);
    expectSame(position, Vector3(1, 1, 1), "zero-length flight");
    EXPECT_FALSE(flight.active());
}

TEST(FlightTest, SetPoseGivesTheConstructorsPoseAndKeepsTheVelocity) {
    const Vector3 position(0.5f, -0.25f, -1.5f);
    const Vector3 angles(-20.0f, 135.0f, 10.0f);
    const Camera built(&position, &angles);
    Camera moved;
    // Added while the pose is still the identity, so direction 4 gives -z at 2 * 1.
    moved.addVelocity(4, 2.0f, 1.0f);
    moved.setPose(position, angles);
    // Compares bits, so even -0 against 0 fails. No update runs in between: unlike turn, setPose
    // has to rebuild the matrix at once.
    EXPECT_EQ(std::memcmp(built.data(), moved.data(), 16 * sizeof(float)), 0);
    expectSame(moved.position(), position, "position");
    expectSame(moved.angles(), angles, "angles");
    // The velocity stays along the old -z and is not turned to the new angles.
    EXPECT_EQ(moved.velocity().z, -2.0f);
}
