// The Scene's construction and its room registry: ownership, newest-first
// order, and which room a point belongs to.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "folders/DirectoryReader.h"
#include "render/Scene.h"
#include "render/SceneColours.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/TempTree.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

// Fields are list, texture and colour index; the two styles differ in all three, so an accessor
// that reads the wrong style or field fails the first test.
const SurfaceStyle kRoomStyle{11, 12, 0};
const SurfaceStyle kBlockStyle{21, 22, 1};

class SceneRegistryTest : public ::testing::Test {
protected:
    // The caller owns the room until it is moved into a registry; nothing here registers it.
    std::unique_ptr<Room> makeRoom(const std::string& path, Vector3 lo, Vector3 hi) {
        return std::make_unique<Room>(path, reader, lo, hi);
    }
    std::unique_ptr<Room> makeRoot() { return makeRoom(tree.root(), {-1, -1, -1}, {1, 1, 1}); }

    TempTree tree;
    DirectoryReader reader;
    RoomTree rooms;
    // Members are initialised in declaration order, so rooms must stay above the scene that is
    // built from it.
    Scene scene{hiddenGlState(), rooms, kSceneColours, kSceneColourCount, kRoomStyle, kBlockStyle};
};

}  // namespace

TEST_F(SceneRegistryTest, StartsEmptyWithTheGivenStyles) {
    EXPECT_EQ(scene.rooms().firstRoom(), nullptr);
    EXPECT_EQ(scene.rooms().startRoom(), nullptr);
    EXPECT_EQ(scene.colourCount(), 3);
    EXPECT_EQ(scene.roomList(), 11u);
    EXPECT_EQ(scene.roomTexture(), 12u);
    EXPECT_EQ(scene.roomColour(), 0);
    EXPECT_EQ(scene.blockList(), 21u);
    EXPECT_EQ(scene.blockTexture(), 22u);
    EXPECT_EQ(scene.blockColour(), 1);
    EXPECT_EQ(scene.rooms().roomAt(Vector3(0, 0, -1.5f)), nullptr);
}

TEST_F(SceneRegistryTest, RegisteringPutsTheRoomAtTheHeadAndHandsBackItsAddress) {
    std::unique_ptr<Room> first = makeRoot();
    // The address is taken before the move, because the moved-from unique_ptr is null afterwards.
    Room* firstRaw = first.get();
    EXPECT_EQ(scene.rooms().registerRoom(std::move(first)), firstRaw);
    EXPECT_EQ(scene.rooms().firstRoom(), firstRaw);
    EXPECT_EQ(firstRaw->nextRoom(), nullptr);

    std::unique_ptr<Room> second = makeRoom(tree.path("x/"), {5, 5, 0}, {6, 6, 0});
    Room* secondRaw = second.get();
    EXPECT_EQ(scene.rooms().registerRoom(std::move(second)), secondRaw);
    EXPECT_EQ(scene.rooms().firstRoom(), secondRaw);
    EXPECT_EQ(secondRaw->nextRoom(), firstRaw);
    // Registering null hands null back and leaves the head of the list as it was.
    EXPECT_EQ(scene.rooms().registerRoom(nullptr), nullptr);
    EXPECT_EQ(scene.rooms().firstRoom(), secondRaw);

    EXPECT_EQ(scene.rooms().startRoom(), nullptr);  // registering does not choose a start room
    scene.rooms().setStartRoom(firstRaw);
    EXPECT_EQ(scene.rooms().startRoom(), firstRaw);
}

TEST_F(SceneRegistryTest, PointOnTheParentsFloorInsideAnOpeningBelongsToTheChildOnceItExists) {
    // The folder has to exist before the root room is made, or there would be no opening for
    // portals()[0].
    tree.mkdir("sub");
    Room* root = scene.rooms().registerRoom(makeRoot());
    const Vector3 onFloor(0.1f, -0.2f, root->minCorner().z);
    const Vector3 onFloorOutsideOpening(0.7f, 0.7f, root->minCorner().z);
    // Until the child is built, the point inside the opening still counts as the parent's.
    EXPECT_EQ(scene.rooms().roomAt(onFloor), root);

    // This reference is used again after buildChild, so building a child must not move the
    // parent's portals.
    Portal& opening = root->portals()[0];
    scene.rooms().buildChild(opening, reader);
    ASSERT_TRUE(opening.hasChildRoom());
    EXPECT_EQ(scene.rooms().roomAt(onFloor), opening.childRoom());
    EXPECT_EQ(scene.rooms().roomAt(onFloorOutsideOpening), root);
    EXPECT_EQ(scene.rooms().roomAt(Vector3(0, 0, -1.9f)), opening.childRoom());  // below the floor
    // The origin lies inside the -1 to 1 box given to makeRoot, yet in no room: those corners are
    // not the bounds of the finished room.
    EXPECT_EQ(scene.rooms().roomAt(Vector3(0, 0, 0)), nullptr);                  // the start position
    // Every ordered comparison with NaN is false, so a lookup that only rejects coordinates found
    // to be outside would wrongly accept this point.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(scene.rooms().roomAt(Vector3(nan, 0, -1.5f)), nullptr);
}

TEST_F(SceneRegistryTest, SeparateRoomsAreFoundWhateverTheRegistrationOrder) {
    for (bool leftFirst : {true, false}) {
        // A new registry for each pass keeps the first pass's rooms out of the second's lookups.
        RoomTree localRooms;
        Scene local(hiddenGlState(), localRooms, kSceneColours, kSceneColourCount, kRoomStyle, kBlockStyle);
        auto left = makeRoom(tree.path("l/"), {-10, -1, 0}, {-8, 1, 0});
        auto right = makeRoom(tree.path("r/"), {8, -1, 0}, {10, 1, 0});
        Room* l = left.get();
        Room* r = right.get();
        if (leftFirst) {
            local.rooms().registerRoom(std::move(left));
            local.rooms().registerRoom(std::move(right));
        } else {
            local.rooms().registerRoom(std::move(right));
            local.rooms().registerRoom(std::move(left));
        }
        // Both boxes are flat at z = 0, and the point at -0.4 is still found: a room reaches down
        // from the height it is given.
        EXPECT_EQ(local.rooms().roomAt(Vector3(-9, 0, -0.4f)), l);
        EXPECT_EQ(local.rooms().roomAt(Vector3(9, 0, -0.4f)), r);
        // x = 0 falls in the gap between the rooms, which end at -8 and begin at 8.
        EXPECT_EQ(local.rooms().roomAt(Vector3(0, 0, -0.4f)), nullptr);
    }
}

class SceneColourCopyTest : public GlTest {};

TEST_F(SceneColourCopyTest, ColourTableIsCopiedAtConstruction) {
    // Two colours of three floats each: colour 1 starts at index 3, so the write below changes its
    // red, and a scene that kept the pointer would send 0.9.
    float colours[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    RoomTree rooms;
    Scene scene(hiddenGlState(), rooms, colours, 2, kRoomStyle, kBlockStyle);
    colours[3] = 0.9f;  // the caller's array may change or go away
    GlRecorder rec;
    scene.setColour(1);
    ASSERT_EQ(rec.count("glColor3fv"), 1u);
    // The float literals matter: 0.4f widened to double equals a recorded float, while a plain 0.4
    // would not.
    EXPECT_EQ(rec.named("glColor3fv")[0].args, (std::vector<double>{0.4f, 0.5f, 0.6f}));
}
