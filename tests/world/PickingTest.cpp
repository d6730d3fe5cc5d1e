// Picking: rays against a small built tree whose boxes are worked out by
// hand. The root (4 subfolders, 1 file) spans x, y -1..1 and z -1.8..-1
// (its height is 0.2 x floor area = 0.8); its openings lie at x, y in
// -0.6..-0.2 and 0.2..0.6; its one block spans x -0.83..-0.67,
// y -0.91..-0.59, z -1.432..-1.368. Each child holds one file: 0.4 wide,
// 0.2 high (z -2.0..-1.8), its block at local (-0.75, -0.75, 0), so in the
// child over 0.2..0.6 it spans x 0.234..0.266, y 0.218..0.282,
// z -1.908..-1.892.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "folders/DirectoryReader.h"
#include "gl/GlState.h"
#include "render/Scene.h"
#include "render/SceneColours.h"
#include "support/TempTree.h"
#include "world/Picking.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

const SurfaceStyle kRoomStyle{11, 12, 0};
const SurfaceStyle kBlockStyle{21, 22, 1};
const double kTolerance = 1e-5;

class PickingTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a", "b", "c", "d"}) {
            tree.mkdir(name);
            tree.file(std::string(name) + "/g");
        }
        tree.file("f0");
        root = scene.rooms().registerRoom(
            std::make_unique<Room>(tree.root(), reader, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    }
    void buildChildren() {
        for (Portal& p : root->portals()) scene.rooms().buildChild(p, reader);
    }
    // The opening of the root whose rectangle starts at (x, y).
    int openingStartingAt(float x, float y) const {
        const auto& portals = root->portals();
        for (size_t i = 0; i < portals.size(); ++i) {
            if (std::fabs(portals[i].nearCorner().x - x) < 1e-5f && std::fabs(portals[i].nearCorner().y - y) < 1e-5f)
                return int(i);
        }
        return -1;
    }

    TempTree tree;
    DirectoryReader reader;
    RoomTree rooms;
    GlState noContext;  // picking draws nothing: a cache of no context will do
    Scene scene{noContext, rooms, kSceneColours, kSceneColourCount, kRoomStyle, kBlockStyle};
    Room* root = nullptr;
};

struct RayCase {
    const char* what;
    Vector3 origin;
    Vector3 direction;
    PickKind kind;
    int wall;         // Room::PanelIndex for walls and floors; -1 otherwise
    double distance;  // in lengths of the direction
};

}  // namespace

TEST_F(PickingTest, TheRoomsOwnSurfacesBlocksAndOpenings) {
    ASSERT_EQ(root->portals().size(), 4u);
    ASSERT_EQ(root->blocks().size(), 1u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const RayCase cases[] = {
        {"from the start pose straight down between the openings",
         {0, 0, 0},
         {0, 0, -1},
         PickKind::Floor,
         Room::Floor,
         1.8},
        {"straight down onto an opening", {0.4f, 0.4f, 0}, {0, 0, -1}, PickKind::Opening, -1, 1.8},
        {"straight down onto the block's top", {-0.75f, -0.75f, 0}, {0, 0, -1}, PickKind::Block, -1, 1.368},
        {"slanting onto an opening, direction not of unit length",
         {0, 0, -1},
         {0.4f, 0.4f, -0.8f},
         PickKind::Opening,
         -1,
         1.0},
        {"level towards +x from inside", {0, 0, -1.4f}, {1, 0, 0}, PickKind::Wall, Room::WallMaxX, 1.0},
        {"level towards -x from inside", {0, 0.5f, -1.4f}, {-2, 0, 0}, PickKind::Wall, Room::WallMinX, 0.5},
        {"level towards +y from inside", {0.5f, 0, -1.2f}, {0, 1, 0}, PickKind::Wall, Room::WallMaxY, 1.0},
        {"level towards -y from inside", {0, 0, -1.4f}, {0, -1, 0}, PickKind::Wall, Room::WallMinY, 1.0},
        {"level through the block from beside it", {-0.75f, 0, -1.4f}, {0, -1, 0}, PickKind::Block, -1, 0.59},
        {"from inside the block", {-0.75f, -0.75f, -1.4f}, {1, 0, 0}, PickKind::Block, -1, 0.0},
        {"up out of the open top", {0, 0, -1.4f}, {0, 0, 1}, PickKind::Nothing, -1, 0.0},
        {"onto an outer wall from beside the room", {3, 0, -1.4f}, {-1, 0, 0}, PickKind::Wall, Room::WallMaxX, 2.0},
        {"onto the floor from below", {0, 0, -3}, {0, 0, 1}, PickKind::Floor, Room::Floor, 1.2},
        {"down beside the room", {3, 0, 0}, {0, 0, -1}, PickKind::Nothing, -1, 0.0},
        {"away from the room", {0, 0, 0}, {0, 0, 1}, PickKind::Nothing, -1, 0.0},
        {"no direction", {0, 0, -1.4f}, {0, 0, 0}, PickKind::Nothing, -1, 0.0},
        {"a NaN origin", {nan, 0, -1.4f}, {0, 0, -1}, PickKind::Nothing, -1, 0.0},
    };
    for (const RayCase& c : cases) {
        const PickResult hit = pickRay(*root, c.origin, c.direction);
        EXPECT_EQ(hit.kind, c.kind) << c.what;
        if (c.kind == PickKind::Nothing) {
            EXPECT_EQ(hit.room, nullptr) << c.what;
            continue;
        }
        EXPECT_EQ(hit.room, root) << c.what;
        EXPECT_NEAR(hit.distance, c.distance, kTolerance) << c.what;
        if (c.wall >= 0) {
            EXPECT_EQ(hit.index, c.wall) << c.what;
        }
        if (c.kind == PickKind::Block) {
            EXPECT_EQ(hit.index, 0) << c.what;
        }
    }
}

TEST_F(PickingTest, AnOpeningIsNamedByItsIndexAndStopsTheRayUnlessItMayPass) {
    const int expected = openingStartingAt(0.2f, -0.6f);
    ASSERT_GE(expected, 0);
    const PickResult hit = pickRay(*root, Vector3(0.3f, -0.3f, -1.2f), Vector3(0, 0, -1));
    EXPECT_EQ(hit.kind, PickKind::Opening);
    EXPECT_EQ(hit.index, expected);
    EXPECT_EQ(hit.openingRoom, root);
    EXPECT_EQ(hit.openingIndex, expected);
    EXPECT_NEAR(hit.openingDistance, 0.6, kTolerance);

    // Allowed through, but nothing is built behind it yet: still the opening.
    const PickResult unbuilt = pickRay(*root, Vector3(0.3f, -0.3f, -1.2f), Vector3(0, 0, -1), 1);
    EXPECT_EQ(unbuilt.kind, PickKind::Opening);
    EXPECT_EQ(unbuilt.index, expected);
    // Edges belong to the opening, as the drawing's column test has them.
    const Vector3& corner = root->portals()[size_t(expected)].nearCorner();
    EXPECT_EQ(pickRay(*root, Vector3(corner.x, corner.y, -1.2f), Vector3(0, 0, -1)).kind, PickKind::Opening);
    EXPECT_EQ(pickRay(*root, Vector3(0.19f, -0.3f, -1.2f), Vector3(0, 0, -1)).kind, PickKind::Floor);
}

TEST_F(PickingTest, ThroughAnOpeningTheRayGoesOnInTheChildRoom) {
    buildChildren();
    const int through = openingStartingAt(0.2f, 0.2f);
    ASSERT_GE(through, 0);
    const Room* child = root->portals()[size_t(through)].childRoom();
    ASSERT_NE(child, nullptr);

    struct ChildCase {
        const char* what;
        Vector3 origin;
        Vector3 direction;
        PickKind kind;
        int index;  // wall panel or block
        double distance;
    };
    const ChildCase cases[] = {
        {"down to the child's floor", {0.4f, 0.4f, 0}, {0, 0, -1}, PickKind::Floor, Room::Floor, 2.0},
        {"down onto the child's block", {0.25f, 0.25f, 0}, {0, 0, -1}, PickKind::Block, 0, 1.892},
        {"slanting onto the child's far wall", {0.4f, 0.4f, -1.7f}, {1, 0, -1}, PickKind::Wall, Room::WallMaxX, 0.2},
        {"slanting onto the child's near wall", {0.4f, 0.4f, -1.7f}, {0, -1, -1}, PickKind::Wall, Room::WallMinY, 0.2},
    };
    for (const ChildCase& c : cases) {
        const PickResult hit = pickRay(*root, c.origin, c.direction, 1);
        EXPECT_EQ(hit.kind, c.kind) << c.what;
        EXPECT_EQ(hit.room, child) << c.what;
        EXPECT_EQ(hit.index, c.index) << c.what;
        EXPECT_NEAR(hit.distance, c.distance, kTolerance) << c.what;
        EXPECT_EQ(hit.openingRoom, root) << c.what;
        EXPECT_EQ(hit.openingIndex, through) << c.what;
    }
    // Without leave to pass, the same ray stops on the opening.
    const PickResult stopped = pickRay(*root, Vector3(0.4f, 0.4f, 0), Vector3(0, 0, -1));
    EXPECT_EQ(stopped.kind, PickKind::Opening);
    EXPECT_EQ(stopped.room, root);
    EXPECT_NEAR(stopped.distance, 1.8, kTolerance);
    // From inside the child, the same floor is met, and no opening passed.
    const PickResult inside = pickRay(*child, Vector3(0.4f, 0.4f, -1.9f), Vector3(0, 0, -1));
    EXPECT_EQ(inside.kind, PickKind::Floor);
    EXPECT_EQ(inside.room, child);
    EXPECT_NEAR(inside.distance, 0.1, kTolerance);
    EXPECT_EQ(inside.openingRoom, nullptr);
}

TEST(PickingDirectionTest, PixelsMapOntoTheSquareFrustumStretchedToTheWindow) {
    // The start pose (identity) looks down -z with +y up on screen; a pose
    // yawed a quarter turn left looks along -x with -z on its right.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float yawed[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 5, 6, 7, 1};
    const double r3 = 1.0 / std::sqrt(3.0);
    const double r2 = 1.0 / std::sqrt(2.0);
    struct PixelCase {
        const char* what;
        const float* pose;
        double x, y;
        Vector3 expected;
    };
    const PixelCase cases[] = {
        {"centre", identity, 320, 240, {0, 0, -1}},
        {"top-left corner", identity, 0, 0, {float(-r3), float(r3), float(-r3)}},
        {"bottom-right corner", identity, 640, 480, {float(r3), float(-r3), float(-r3)}},
        {"middle of the right edge", identity, 640, 240, {float(r2), 0, float(-r2)}},
        {"yawed, centre", yawed, 320, 240, {-1, 0, 0}},
        {"yawed, middle of the right edge", yawed, 640, 240, {float(-r2), 0, float(-r2)}},
        {"yawed, middle of the top edge", yawed, 320, 0, {float(-r2), float(r2), 0}},
    };
    for (const PixelCase& c : cases) {
        const Vector3 d = directionThroughPixel(c.pose, c.x, c.y, 640, 480);
        EXPECT_NEAR(d.x, c.expected.x, 1e-6) << c.what;
        EXPECT_NEAR(d.y, c.expected.y, 1e-6) << c.what;
        EXPECT_NEAR(d.z, c.expected.z, 1e-6) << c.what;
    }
    const Vector3 none = directionThroughPixel(identity, 0, 0, 0, 480);
    EXPECT_TRUE(none.x == 0.0f && none.y == 0.0f && none.z == 0.0f);
}
