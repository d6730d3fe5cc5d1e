// Reach: the flight and crosshair keys driven through the input snapshot as the pump leaves
// it, frame by frame as the main loop runs them (before and after the
// movement controls), on small built trees; no window and no GL. Room
// sizes: the root spans x, y -1..1 with its top at z -1; one subfolder's
// opening is the middle 0.8 of the floor, four subfolders' openings lie at
// x, y in -0.6..-0.2 and 0.2..0.6.
#include "app/Reach.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "app/AppObjects.h"
#include "app/Application.h"
#include "input/Controls.h"
#include "input/DisplayFlags.h"
#include "input/InputDevices.h"
#include "platform/GlWindow.h"
#include "render/SceneColours.h"
#include "support/TempTree.h"
#include "world/Picking.h"
#include "world/Room.h"

namespace {

const unsigned char kKeyU = 0x16, kKeyG = 0x22, kKeyX = 0x2D, kKeyV = 0x2F, kKeyHome = 0xC7;
const unsigned char kKeyShift = 0x2A, kKeyCtrl = 0x1D;

class ReachTest : public testing::Test {
protected:
    void SetUp() override {
        window.resized(640, 480);
        objects.window = &window;
        objects.input.window = &window;
    }

    // Builds the world on the tree made so far; the camera at the start pose.
    void open() {
        objects.reader = std::make_unique<DirectoryReader>();
        objects.camera = std::make_unique<Camera>();
        objects.rooms = std::make_unique<RoomTree>();
        objects.scene = std::make_unique<Scene>(objects.gl, *objects.rooms, kSceneColours, kSceneColourCount,
                                                SurfaceStyle{}, SurfaceStyle{});
        objects.root = objects.rooms->registerRoom(
            std::make_unique<Room>(tree.root(), *objects.reader, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
        objects.rooms->setStartRoom(objects.root);
    }

    // One frame of the main loop's input steps.
    void frame(float seconds) {
        objects.reach.beforeControls(*objects.camera, *objects.rooms, objects.input, objects.controls);
        objects.controls.apply(seconds, *objects.camera, objects.flags, objects.input);
        objects.reach.afterControls(seconds, objects);
        followEyeWithFrame(objects);            // as the main loop does before drawing
        objects.input.mouseButtonsPressed = 0;  // the poll clears it each frame
        objects.input.frameKeyEventCount = 0;   // taken once, as the main loop does
    }
    void frames(int count, float seconds) {
        for (int i = 0; i < count; ++i) frame(seconds);
    }
    // Down for one frame, up for the next.
    void tap(unsigned char key, float seconds = 0.016f) {
        objects.input.keyState[key] = 0x80;
        frame(seconds);
        objects.input.keyState[key] = 0;
        frame(seconds);
    }
    // Flies until the flight has landed (at most ten seconds of frames).
    void land(float seconds) {
        for (int i = 0; i < int(10.0f / seconds) && objects.reach.flying(); ++i) frame(seconds);
        EXPECT_FALSE(objects.reach.flying());
    }
    void click(int x, int y) {
        objects.input.cursorX = int16_t(x);
        objects.input.cursorY = int16_t(y);
        objects.input.mouseButtonsPressed = 1;
        frame(0.016f);
    }

    const Room* eyeRoom() const { return objects.rooms->roomAt(objects.camera->position()); }
    const Room* childAt(const Room& room, float x, float y) const {
        for (const Portal& p : room.portals())
            if (p.columnHolds(x, y)) return p.childRoom();
        return nullptr;
    }
    void expectAt(const Vector3& position, const Vector3& angles, const char* what) const {
        EXPECT_EQ(objects.camera->position().x, position.x) << what;
        EXPECT_EQ(objects.camera->position().y, position.y) << what;
        EXPECT_EQ(objects.camera->position().z, position.z) << what;
        EXPECT_EQ(objects.camera->angles().x, angles.x) << what;
        EXPECT_EQ(objects.camera->angles().y, angles.y) << what;
        EXPECT_EQ(objects.camera->angles().z, angles.z) << what;
    }

    TempTree tree;
    GlWindow window;  // never made: only its size counts
    AppObjects objects;
};

}  // namespace

TEST(ReachSpeedTest, TheScaleFollowsTheRoomAndWhatIsAheadAndTheHeldKeys) {
    const float far = 1e30f;
    struct Case {
        float smallest, ahead;
        bool faster, slower;
        float scale;  // times 0.5 units a second
    };
    const Case cases[] = {
        {2, far, false, false, 1.6f},       // the root crossed in 2.5 s
        {2, 1, false, false, 0.8f},         // a wall 1 unit ahead
        {2, 0.001f, false, false, 0.16f},   // at a wall: a tenth of the room still
        {0.2f, far, true, false, 1.6f},     // Shift
        {0.2f, far, false, true, 0.016f},   // Ctrl
        {0.2f, far, true, true, 0.16f},     // both cancel
        {1e-6f, far, false, false, 8e-7f},  // a room a millionth wide
        {0, far, false, false, 1},          // no extent: the plain speed
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(roomSpeedScale(c.smallest, c.ahead, c.faster, c.slower), c.scale, c.scale * 1e-5)
            << c.smallest << " ahead " << c.ahead << (c.faster ? " faster" : "") << (c.slower ? " slower" : "");
    }
}

TEST(ReachSpeedTest, TheSpeedLineIsInRoomsASecondWithoutExponents) {
    struct Case {
        double unitsPerSecond, roomSize;
        const char* text;
    };
    const Case cases[] = {
        {0.8, 2, "0.4 rooms a second"},
        {2, 2, "1 room a second"},
        {3, 2, "1.5 rooms a second"},
        {40, 2, "20 rooms a second"},
        {3.2768e-07, 1e-6, "0.33 rooms a second"},
        {1e-9, 2, "0.0000000005 rooms a second"},
        {0.5, 0, "0 rooms a second"},
    };
    for (const Case& c : cases) EXPECT_EQ(roomSpeedText(c.unitsPerSecond, c.roomSize), c.text);
}

TEST_F(ReachTest, WithoutTheNewKeysEveryMoveIsExactlyAsBefore) {
    tree.mkdir("a");
    open();
    // The same held keys through the movement controls alone.
    Camera plain;
    Controls plainControls;
    DisplayFlags plainFlags;
    const unsigned char keys[] = {KEY_W, KEY_A, KEY_LEFT, KEY_W, KEY_UP, KEY_D, KEY_SPACE, KEY_W};
    // Shift and Ctrl alone are no new keys: without V they change nothing.
    objects.input.keyState[kKeyShift] = 0x80;
    for (unsigned char key : keys) {
        objects.input.keyState[key] = 0x80;
        for (int i = 0; i < 20; ++i) {
            frame(0.05f);
            plainControls.apply(0.05f, plain, plainFlags, objects.input);
        }
        objects.input.keyState[key] = 0;
        objects.input.keyState[kKeyCtrl] = 0x80;
    }
    EXPECT_EQ(std::memcmp(plain.data(), objects.camera->data(), 16 * sizeof(float)), 0);
    EXPECT_EQ(objects.controls.moveScale(), 1.0f);
    EXPECT_FALSE(objects.reach.wantsOverlay());
}

TEST_F(ReachTest, WStillFliesHalfAUnitASecondInTheRootAndInAChildRoom) {
    tree.mkdir("a");
    open();
    objects.input.keyState[KEY_W] = 0x80;
    frames(40, 0.05f);  // two seconds: from z 0 to -1, the root's top
    EXPECT_NEAR(objects.camera->position().z, -1.0f, 1e-4);
    frames(40, 0.05f);  // into the root, then through its opening to z -2
    EXPECT_NEAR(objects.camera->position().z, -2.0f, 1e-4);
    // The drawing builds the room the eye has reached.
    const Room* child = objects.rooms->buildRoomHoldingEye(objects.camera->position(), *objects.reader);
    ASSERT_NE(child, nullptr);
    EXPECT_NE(child, objects.root);
    const float z0 = objects.camera->position().z;
    frames(10, 0.05f);
    EXPECT_NEAR(objects.camera->position().z, z0 - 0.25f, 1e-4);
}

TEST_F(ReachTest, VMakesTheSpeedFollowTheRoomAndShiftAndCtrlScaleIt) {
    tree.mkdir("a");
    tree.files("a", 30);  // a room 0.8 wide and 0.8 high
    open();
    tap(kKeyG);
    land(0.05f);
    const Room* child = eyeRoom();
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child, objects.root);
    ASSERT_NEAR(child->extent(0), 0.8f, 1e-6);

    EXPECT_FALSE(objects.reach.roomSpeedOn());
    objects.input.keyState[kKeyV] = 0x80;
    frame(0.05f);
    EXPECT_FALSE(objects.reach.roomSpeedOn()) << "toggles act on release";
    objects.input.keyState[kKeyV] = 0;
    frame(0.05f);
    EXPECT_TRUE(objects.reach.roomSpeedOn());
    EXPECT_TRUE(objects.reach.wantsOverlay());

    // Looking down from the entry pose, the floor is 0.72 ahead, nearer
    // than the room's 0.8: crossed in 2.5 s.
    struct Case {
        const char* what;
        unsigned char modifier;  // 0 none
        float unitsPerSecond;    // 0.72 / 2.5, times 10 or over 10
    };
    const Case cases[] = {{"room speed", 0, 0.288f}, {"Shift", kKeyShift, 2.88f}, {"Ctrl", kKeyCtrl, 0.0288f}};
    for (const Case& c : cases) {
        const float z0 = objects.camera->position().z;
        if (c.modifier) objects.input.keyState[c.modifier] = 0x80;
        objects.input.keyState[KEY_D] = 0x80;  // sideways, to stay in the room
        frames(2, 0.05f);
        objects.input.keyState[KEY_D] = 0;
        if (c.modifier) objects.input.keyState[c.modifier] = 0;
        frame(0.05f);  // the scale is set before the keys act: the first frame already moves
        EXPECT_NEAR(objects.camera->position().z, z0, 1e-6) << c.what;
        // Two frames of 0.05 s moved along +x.
        EXPECT_NEAR(objects.camera->position().x - child->centre().x, c.unitsPerSecond * 0.1f, 1e-5) << c.what;
        objects.camera->setPose(roomEntryEye(*child), Vector3());
    }
    tap(kKeyV);
    EXPECT_FALSE(objects.reach.roomSpeedOn());
    frame(0.05f);
    EXPECT_EQ(objects.controls.moveScale(), 1.0f) << "from the next frame on, the plain speed";
}

// In a room far taller than wide, two seconds of W with V on cover between
// a quarter and the whole of its width: neither a crawl nor a dash down.
TEST_F(ReachTest, VCrossesATallRoomAtItsWidthsPace) {
    tree.mkdir("a");
    tree.mkdir("a/deep");
    tree.files("a/deep", 200);  // 0.4 wide, 4.6 deep
    open();
    Room* deep = objects.rooms->buildRoomAtPath(*objects.root, "a/deep", *objects.reader);
    ASSERT_NE(deep, nullptr);
    ASSERT_GT(deep->extent(2), 10 * deep->extent(0));
    objects.camera->setPose(roomEntryEye(*deep), Vector3());  // looking down the room
    tap(kKeyV);
    ASSERT_TRUE(objects.reach.roomSpeedOn());
    const float z0 = objects.camera->position().z;
    objects.input.keyState[KEY_W] = 0x80;
    frames(40, 0.05f);
    objects.input.keyState[KEY_W] = 0;
    const float moved = z0 - objects.camera->position().z;
    EXPECT_GE(moved, 0.25f * deep->extent(0));
    EXPECT_LE(moved, deep->extent(0));
}

TEST_F(ReachTest, GFliesIntoTheOpeningUnderTheCrosshairAndLandsAlikeAtAnyFrameRate) {
    tree.mkdir("a");
    tree.mkdir("a/b");
    tree.files("a", 3);
    open();
    for (float seconds : {0.016f, 0.5f}) {
        SCOPED_TRACE(testing::Message() << seconds << " s frames");
        objects.camera->setPose(Vector3(), Vector3());
        tap(kKeyG, seconds);
        EXPECT_TRUE(objects.reach.flying());
        land(seconds);
        const Room* a = childAt(*objects.root, 0, 0);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(eyeRoom(), a);
        expectAt(roomEntryEye(*a), Vector3(), "in a");
        // And on down into b, below a's one opening.
        tap(kKeyG, seconds);
        land(seconds);
        const Room* b = childAt(*a, a->centre().x, a->centre().y);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(eyeRoom(), b);
        expectAt(roomEntryEye(*b), Vector3(), "in b");
    }
}

TEST_F(ReachTest, GOnAFloorFliesDownToSeeTheWholeFloorAndOnNothingStaysPut) {
    tree.mkdir("a");
    tree.mkdir("b");  // two openings: the middle of the floor is bare
    tree.mkdir("a/deep");
    tree.files("a/deep", 200);  // 0.4 wide, 0.2 x 23 layers = 4.6 deep
    open();
    // From the start, the bare middle of the root's floor: the root is
    // shallow (0.8 deep, 2 wide), so its entry pose.
    tap(kKeyG);
    land(0.1f);
    expectAt(roomEntryEye(*objects.root), Vector3(), "root");
    EXPECT_EQ(roomFloorEye(*objects.root).z, roomEntryEye(*objects.root).z);

    // In the tall room, the floor is too far below its entry pose: one
    // width above the floor instead, over its middle.
    Room* deep = objects.rooms->buildRoomAtPath(*objects.root, "a/deep", *objects.reader);
    ASSERT_NE(deep, nullptr);
    ASSERT_NEAR(deep->extent(2), 4.6f, 1e-5);
    objects.camera->setPose(roomEntryEye(*deep), Vector3(0, 30, 0));
    tap(kKeyG);
    land(0.1f);
    const Vector3 floorEye = roomFloorEye(*deep);
    EXPECT_NEAR(floorEye.z, deep->floorZ() + deep->extent(0), 1e-6);
    EXPECT_EQ(floorEye.x, deep->centre().x);
    expectAt(floorEye, Vector3(), "over the tall room's floor");
    EXPECT_EQ(eyeRoom(), deep);

    // Looking up out of the open top meets nothing: no flight.
    objects.camera->setPose(Vector3(deep->centre().x, deep->centre().y, deep->floorZ() + 0.1f), Vector3(180, 0, 0));
    const Vector3 before = objects.camera->position();
    tap(kKeyG);
    EXPECT_FALSE(objects.reach.flying());
    expectAt(before, Vector3(180, 0, 0), "looking up");
}

TEST_F(ReachTest, OverATallRoomsFloorTheEyeSeesEveryOpeningPastTheBlocks) {
    // A hundred subfolders: rooms 0.08 wide. One of them holds 63 files,
    // 8 layers of blocks in a 1.6-deep room, the lowest layer from 0.036
    // above its floor, and four subfolders of its own.
    tree.folders("", 100);
    tree.files("d7", 63);
    tree.folders("d7", 4);
    open();
    Room* room = objects.rooms->buildRoomAtPath(*objects.root, "d7", *objects.reader);
    ASSERT_NE(room, nullptr);
    ASSERT_NEAR(room->extent(0), 0.08f, 1e-6);
    ASSERT_NEAR(room->extent(2), 1.6f, 1e-5);
    const Vector3 eye = roomFloorEye(*room);
    // Under the lowest layer, a twentieth of the width clear of it.
    EXPECT_NEAR(eye.z - room->floorZ(), 0.036f - 0.004f, 1e-5);
    ASSERT_EQ(room->portals().size(), 4u);
    for (size_t i = 0; i < room->portals().size(); ++i) {
        const Portal& p = room->portals()[i];
        const Vector3 middle((p.nearCorner().x + p.farCorner().x) / 2, (p.nearCorner().y + p.farCorner().y) / 2,
                             p.nearCorner().z);
        const PickResult hit = pickRay(*room, eye, Vector3(middle.x - eye.x, middle.y - eye.y, middle.z - eye.z));
        EXPECT_EQ(hit.kind, PickKind::Opening) << p.path();
        EXPECT_EQ(hit.index, int(i)) << p.path();
    }
}

TEST_F(ReachTest, ALeftClickFliesIntoTheOpeningClickedButNotUnderMouseLook) {
    for (const char* name : {"a", "b", "c", "d"}) tree.mkdir(name);
    open();
    // The opening over 0.2..0.6 has its middle at (0.4, 0.4, -1.8): seen from
    // the start pose at 0.4 / 1.8 of the half view right and up of the
    // centre, window pixel (391.1, 186.7).
    objects.flags.mouseLook = true;
    click(391, 186);
    EXPECT_FALSE(objects.reach.flying()) << "under mouse look the left button flies forward";
    objects.flags.mouseLook = false;

    click(391, 186);
    EXPECT_TRUE(objects.reach.flying());
    land(0.1f);
    const Room* target = childAt(*objects.root, 0.4f, 0.4f);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(eyeRoom(), target);
    expectAt(roomEntryEye(*target), Vector3(), "in the room clicked");

    // The bare middle of the root's floor, clicked from the start: down
    // to the root's own entry pose.
    objects.camera->setPose(Vector3(), Vector3());
    click(320, 240);
    land(0.1f);
    expectAt(roomEntryEye(*objects.root), Vector3(), "over the root's floor");
}

TEST_F(ReachTest, UFliesUpRoomByRoomAndHomeBackToTheStart) {
    tree.mkdir("a");
    tree.mkdir("a/b");
    tree.mkdir("a/b/c");
    open();
    const Vector3 start(0.0f, 0.5f, 0.25f);
    const Vector3 startAngles(-20.0f, 30.0f, 0.0f);
    objects.camera->setPose(start, startAngles);
    frame(0.016f);  // the first frame takes the start pose
    // Down to c on a path, as --goto does.
    Room* c = objects.rooms->buildRoomAtPath(*objects.root, "a/b/c", *objects.reader);
    ASSERT_NE(c, nullptr);
    objects.camera->setPose(roomEntryEye(*c), Vector3(0, 45, 0));

    const Room* b = objects.rooms->buildRoomAtPath(*objects.root, "a/b", *objects.reader);
    const Room* a = objects.rooms->buildRoomAtPath(*objects.root, "a", *objects.reader);
    for (const Room* up : {b, a, static_cast<const Room*>(objects.root)}) {
        tap(kKeyU);
        land(0.1f);
        EXPECT_EQ(eyeRoom(), up) << up->path();
        expectAt(roomEntryEye(*up), Vector3(), up->path().c_str());
    }
    tap(kKeyU);  // from the root: back to the start
    land(0.1f);
    expectAt(start, startAngles, "U from the root");

    objects.camera->setPose(roomEntryEye(*c), Vector3());
    tap(kKeyHome);
    land(0.2f);
    expectAt(start, startAngles, "Home");

    // U twice during one flight climbs two rooms.
    objects.camera->setPose(roomEntryEye(*c), Vector3());
    tap(kKeyU);
    tap(kKeyU);
    land(0.05f);
    EXPECT_EQ(eyeRoom(), a);
}

// Outside every room (above the root, or below a floor in the dark), U
// flies into the room whose box is nearest.
TEST_F(ReachTest, UFromOutsideEveryRoomFliesIntoTheNearestRoom) {
    tree.mkdir("a");
    tree.mkdir("b");
    open();
    Room* a = objects.rooms->buildRoomAtPath(*objects.root, "a", *objects.reader);
    ASSERT_NE(a, nullptr);
    struct Case {
        const char* what;
        Vector3 eye;
        const Room* room;
    };
    const Case cases[] = {
        {"above the root", Vector3(0, 0, 3), objects.root},
        {"beside the root", Vector3(5, 0.5f, 0), objects.root},
        {"under a's floor", Vector3(a->centre().x, a->centre().y, a->floorZ() - 0.05f), a},
    };
    for (const Case& c : cases) {
        objects.camera->setPose(c.eye, Vector3(0, 40, 0));
        ASSERT_EQ(eyeRoom(), nullptr) << c.what;
        tap(kKeyU);
        land(0.1f);
        EXPECT_EQ(eyeRoom(), c.room) << c.what;
        expectAt(roomEntryEye(*c.room), Vector3(), c.what);
    }
}

// --keep-inside: walls and floors stop the move keys (the eye slides along
// them), an opening lets the eye down into the room below; without it the
// eye goes out into the dark.
TEST_F(ReachTest, KeepInsideStopsAtWallsAndFloorsButNotAtOpenings) {
    tree.mkdir("a");
    tree.mkdir("b");
    open();
    const Vector3 lookDown;  // all angles zero: W flies down
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept inside" : "free");
        objects.reach.setKeepInside(keep);
        // Over the bare middle of the floor, between the two openings.
        objects.camera->setPose(Vector3(0, 0, objects.root->floorZ() + 0.1f), lookDown);
        objects.input.keyState[KEY_W] = 0x80;
        frames(20, 0.05f);  // 0.5 units down
        objects.input.keyState[KEY_W] = 0;
        EXPECT_EQ(eyeRoom() != nullptr, keep) << "through the bare floor";
        if (keep) {
            EXPECT_GE(objects.camera->position().z, objects.root->floorZ());
        }

        // Along +x into the wall, and down at the same time: D and W.
        objects.camera->setPose(Vector3(0.9f, 0, objects.root->centre().z), lookDown);
        objects.input.keyState[KEY_D] = 0x80;
        frames(10, 0.05f);  // 0.25 units right
        objects.input.keyState[KEY_D] = 0;
        EXPECT_EQ(eyeRoom() != nullptr, keep) << "through the wall";
        if (keep) {
            EXPECT_LE(objects.camera->position().x, objects.root->maxCorner().x);
        }
    }
    // Down through an opening: into the room below, built on the way.
    objects.reach.setKeepInside(true);
    const Portal& opening = objects.root->portals()[0];
    const float midX = 0.5f * (opening.nearCorner().x + opening.farCorner().x);
    const float midY = 0.5f * (opening.nearCorner().y + opening.farCorner().y);
    objects.camera->setPose(Vector3(midX, midY, objects.root->floorZ() + 0.05f), lookDown);
    objects.input.keyState[KEY_W] = 0x80;
    frames(4, 0.05f);  // 0.1 units down
    objects.input.keyState[KEY_W] = 0;
    ASSERT_NE(eyeRoom(), nullptr);
    EXPECT_NE(eyeRoom(), objects.root);
    EXPECT_LT(objects.camera->position().z, objects.root->floorZ());
}

TEST_F(ReachTest, AMoveKeyEndsTheFlightWhereItIs) {
    tree.mkdir("a");
    open();
    tap(kKeyG, 0.25f);  // a quarter of the flight flown by the second frame
    ASSERT_TRUE(objects.reach.flying());
    const float reached = objects.camera->position().z;
    EXPECT_LT(reached, 0.0f);
    objects.input.keyState[KEY_S] = 0x80;  // back (up, looking down) for 0.1 s
    frame(0.1f);
    objects.input.keyState[KEY_S] = 0;
    EXPECT_FALSE(objects.reach.flying());
    EXPECT_NEAR(objects.camera->position().z, reached + 0.05f, 1e-6);
    frames(10, 0.1f);
    EXPECT_NEAR(objects.camera->position().z, reached + 0.05f, 1e-6) << "nothing flies on";
}

TEST_F(ReachTest, KeysTappedWithinOneFrameStillAct) {
    tree.mkdir("a");
    open();
    // Down and up again between two polls: the key is up in the snapshot,
    // its press latched.
    auto quickTap = [&](unsigned char key) {
        objects.input.keyPressed[key] = 1;
        frame(0.5f);
        objects.input.keyPressed[key] = 0;
    };
    quickTap(kKeyX);
    EXPECT_TRUE(objects.reach.crosshairOn());
    quickTap(kKeyV);
    EXPECT_TRUE(objects.reach.roomSpeedOn());
    quickTap(kKeyG);
    EXPECT_TRUE(objects.reach.flying());
    land(0.5f);
    EXPECT_EQ(eyeRoom(), childAt(*objects.root, 0, 0));
    quickTap(kKeyX);
    EXPECT_FALSE(objects.reach.crosshairOn());
    // Held down across frames, a press counts once.
    objects.input.keyState[kKeyX] = 0x80;
    objects.input.keyPressed[kKeyX] = 1;
    frame(0.1f);
    objects.input.keyPressed[kKeyX] = 0;
    frames(3, 0.1f);
    objects.input.keyState[kKeyX] = 0;
    frame(0.1f);
    EXPECT_TRUE(objects.reach.crosshairOn());
}

// X and V count every tap between two polls, as the other toggles do.
TEST_F(ReachTest, XAndVCountEveryTapWithinOneFrame) {
    open();
    objects.input.ready = true;
    auto taps = [&](unsigned char key, int count) {
        for (int i = 0; i < 2 * count; ++i) {
            InputEvent event;
            event.kind = i % 2 ? InputEvent::KeyUp : InputEvent::KeyDown;
            event.key = key;
            handleInputEvent(objects.input, event);
        }
        pollInput(objects.input);
        frame(0.016f);
    };
    taps(kKeyX, 1);
    EXPECT_TRUE(objects.reach.crosshairOn());
    taps(kKeyX, 2);
    EXPECT_TRUE(objects.reach.crosshairOn());
    taps(kKeyX, 3);
    EXPECT_FALSE(objects.reach.crosshairOn());
    taps(kKeyV, 5);
    EXPECT_TRUE(objects.reach.roomSpeedOn());
    taps(kKeyV, 4);
    EXPECT_TRUE(objects.reach.roomSpeedOn());
    for (int i = 0; i < 3; ++i) taps(kKeyV, 0);
    EXPECT_TRUE(objects.reach.roomSpeedOn()) << "no tap is counted twice";
}

TEST_F(ReachTest, XTogglesTheCrosshairOnRelease) {
    open();
    EXPECT_FALSE(objects.reach.crosshairOn());
    objects.input.keyState[kKeyX] = 0x80;
    frames(3, 0.016f);
    EXPECT_FALSE(objects.reach.crosshairOn());
    objects.input.keyState[kKeyX] = 0;
    frame(0.016f);
    EXPECT_TRUE(objects.reach.crosshairOn());
    EXPECT_TRUE(objects.reach.wantsOverlay());
    tap(kKeyX);
    EXPECT_FALSE(objects.reach.crosshairOn());
}

TEST_F(ReachTest, KeysTypedIntoTheSearchPromptNeitherToggleNorFly) {
    open();
    const Vector3 start = objects.camera->position();
    objects.flags.searchPrompt = true;
    tap(kKeyX);
    tap(kKeyV);
    tap(kKeyG);
    frames(80, 0.016f);
    objects.flags.searchPrompt = false;
    EXPECT_FALSE(objects.reach.crosshairOn());
    EXPECT_FALSE(objects.reach.roomSpeedOn());
    EXPECT_FALSE(objects.reach.flying());
    expectAt(start, objects.camera->angles(), "after typing x, v and g");
    // Once the prompt is closed the same keys act again.
    tap(kKeyX);
    EXPECT_TRUE(objects.reach.crosshairOn());
}

// Six subfolders a level (each opening 0.4/3 of its room): at depth 12 a
// room is 6e-11 units wide, far under what floats near 1 can tell apart.
// G flies on down through the opening under the crosshair at every level,
// lands exactly on the entry pose in the room below, and U and Home come
// back. Each folder gets its subfolders just before G reads it, under the
// opening the crosshair will find.
TEST_F(ReachTest, GGoesOnDownWhereRoomsAreFarSmallerThanFloatsNearOne) {
    const int kDepth = 14;
    tree.folders("", 6);
    open();
    const Vector3 start = objects.camera->position();
    for (float seconds : {0.016f, 0.2f}) {
        SCOPED_TRACE(testing::Message() << seconds << " s frames");
        std::string relative;
        for (int depth = 1; depth <= kDepth; ++depth) {
            SCOPED_TRACE("depth " + std::to_string(depth));
            const Room* here = depth == 1 ? objects.root : eyeRoom();
            ASSERT_NE(here, nullptr);
            const Portal* middle = nullptr;
            size_t index = 0;
            for (size_t k = 0; k < here->portals().size(); ++k)
                if (here->portals()[k].columnHolds(here->centre().x, here->centre().y)) {
                    middle = &here->portals()[k];
                    index = k;
                }
            ASSERT_NE(middle, nullptr);
            relative += std::string(here->subfolders()[index].name) + "/";
            if (!middle->hasChildRoom()) {
                tree.folders(relative, 6);
                tree.files(relative, 2);
            }
            tap(kKeyG, seconds);
            land(seconds);
            const Room* room = eyeRoom();
            ASSERT_EQ(room, middle->childRoom());
            EXPECT_EQ(room->path(), tree.root() + relative);
            expectAt(roomEntryEye(*room), Vector3(), "at the entry pose");
            EXPECT_GT(room->extent(0), 0.0f);
            EXPECT_EQ(objects.rooms->frameRoom(), depth >= 4 ? room : nullptr);
        }
        const Room* bottom = eyeRoom();
        tap(kKeyU, seconds);
        land(seconds);
        ASSERT_NE(eyeRoom(), nullptr);
        EXPECT_EQ(eyeRoom(), bottom->parent());
        expectAt(roomEntryEye(*bottom->parent()), Vector3(), "one up");
        tap(kKeyHome, seconds);
        land(seconds);
        EXPECT_EQ(objects.rooms->frameRoom(), nullptr);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(objects.camera->position()[a], start[a], 1e-6) << a;
    }
}
