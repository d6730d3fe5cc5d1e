// The room tree's frame on a deep chain: thirty levels, every folder with six
// subfolders (a 3 x 3 grid, each opening 0.4/3 of its room's width) and
// three files, so the deepest room is about 1e-26 units wide. Rooms are
// built in the world's frame (where floats near 1 run the deep walls
// together) and laid out again in a deep room's frame. No GL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Overlay.h"
#include "camera/Camera.h"
#include "folders/DirectoryReader.h"
#include "render/Scene.h"
#include "render/SceneColours.h"
#include "support/RoomBits.h"
#include "support/TempTree.h"
#include "world/Room.h"

namespace {

const int kLevels = 30;
const int kSubfolders = 6;

class SceneFrameTest : public testing::Test {
protected:
    SceneFrameTest() {
        // d0 goes on down; d1..d5 hold files only.
        std::string path;
        for (int level = 0; level < kLevels; ++level) {
            tree.folders(path, kSubfolders);
            tree.files(path, 3);
            for (int k = 1; k < kSubfolders; ++k) tree.files(path + "d" + std::to_string(k), 2);
            path += "d0/";
        }
        tree.files(path, 3);
    }

    // A scene over the tree; the chain d0/d0/... built down to the bottom
    // (chain[d] is the room at depth d), and with `siblings` every room
    // beside the chain too.
    std::unique_ptr<RoomTree> open(std::vector<Room*>& chain, bool siblings) {
        auto scene = std::make_unique<RoomTree>();
        Room* root = openRootRoom(*scene, tree.root(), reader);
        chain.assign(1, root);
        for (int level = 1; level <= kLevels; ++level) {
            Room* room = scene->buildRoomAtPath(*chain.back(), "d0", reader);
            EXPECT_NE(room, nullptr) << level;
            if (!room) break;
            if (siblings)
                for (Portal& p : chain.back()->portals())
                    if (!p.hasChildRoom()) scene->buildChild(p, reader);
            chain.push_back(room);
        }
        return scene;
    }

    // The rooms' widths along x and y by the layout's own spans, as a
    // product of ratios in long double.
    static void exactWidths(const std::vector<Room*>& chain, std::vector<long double>& wx,
                            std::vector<long double>& wy) {
        wx.assign(1, 2.0L);
        wy.assign(1, 2.0L);
        for (size_t d = 1; d < chain.size(); ++d) {
            const Room& parent = *chain[d - 1];
            size_t k = 0;
            while (parent.portals()[k].childRoom() != chain[d]) ++k;
            float a0, a1, b0, b1;
            Room::openingSpan(k, parent.portals().size(), a0, a1, b0, b1);
            wx.push_back(wx.back() * (static_cast<long double>(a1) - a0) / 2.0L);
            wy.push_back(wy.back() * (static_cast<long double>(b1) - b0) / 2.0L);
        }
    }

    TempTree tree;
    DirectoryReader reader;
};

}  // namespace

// In a deep room's frame every room near it has walls apart, in order, and
// as wide as the layout says; each opening is exactly the box of the room
// behind it, inside its room's floor.
TEST_F(SceneFrameTest, ADeepRoomsFrameHoldsEveryRoomNearItApart) {
    std::vector<Room*> chain;
    auto scene = open(chain, true);
    ASSERT_EQ(chain.size(), size_t(kLevels + 1));
    std::vector<long double> wx, wy;
    exactWidths(chain, wx, wy);
    EXPECT_NEAR(wx[kLevels] / std::pow(0.4L / 3.0L, kLevels), 2.0L, 1e-4L);
    // In the world's frame the bottom rooms' walls have run together.
    EXPECT_GT(std::fabs(chain[kLevels]->extent(0) / wx[kLevels] - 1.0L), 0.5L);

    for (int frameDepth : {kLevels, 20, 12, 4}) {
        SCOPED_TRACE("frame room at depth " + std::to_string(frameDepth));
        double shift[3];
        scene->moveToFrame(chain[size_t(frameDepth)], false, *chain[size_t(frameDepth)], shift);
        EXPECT_EQ(scene->frameRoom(), chain[size_t(frameDepth)]);
        // Down to three levels below the frame room, and every room above it.
        const int deepest = std::min(kLevels, frameDepth + 3);
        for (int d = 0; d <= deepest; ++d) {
            const Room& room = *chain[size_t(d)];
            SCOPED_TRACE("depth " + std::to_string(d));
            EXPECT_LT(room.minCorner().x, room.maxCorner().x);
            EXPECT_LT(room.minCorner().y, room.maxCorner().y);
            EXPECT_LT(room.minCorner().z, room.maxCorner().z);
            EXPECT_LT(room.minCorner().x, room.centre().x);
            EXPECT_LT(room.centre().x, room.maxCorner().x);
            if (d <= frameDepth + 1) {
                EXPECT_NEAR(room.extent(0) / wx[size_t(d)], 1.0L, 1e-5L);
                EXPECT_NEAR(room.extent(1) / wy[size_t(d)], 1.0L, 1e-5L);
            }
            if (d == 0) continue;
            const Room& parent = *chain[size_t(d) - 1];
            const Portal* opening = nullptr;
            for (const Portal& p : parent.portals())
                if (p.childRoom() == &room) opening = &p;
            ASSERT_NE(opening, nullptr);
            EXPECT_EQ(floatBits(opening->nearCorner().x), floatBits(room.minCorner().x));
            EXPECT_EQ(floatBits(opening->nearCorner().y), floatBits(room.minCorner().y));
            EXPECT_EQ(floatBits(opening->farCorner().x), floatBits(room.maxCorner().x));
            EXPECT_EQ(floatBits(opening->farCorner().y), floatBits(room.maxCorner().y));
            EXPECT_EQ(floatBits(opening->nearCorner().z), floatBits(room.maxCorner().z));
            EXPECT_EQ(floatBits(parent.minCorner().z), floatBits(room.maxCorner().z))
                << "the top is the parent's floor";
            EXPECT_LT(parent.minCorner().x, room.minCorner().x);
            EXPECT_LT(room.maxCorner().x, parent.maxCorner().x);
            EXPECT_LT(parent.minCorner().y, room.minCorner().y);
            EXPECT_LT(room.maxCorner().y, parent.maxCorner().y);
        }
        // Siblings beside the chain near the frame room stay apart too.
        const Room& above = *chain[size_t(frameDepth) - 1];
        for (const Portal& p : above.portals()) {
            ASSERT_TRUE(p.hasChildRoom());
            EXPECT_NEAR(p.childRoom()->extent(0) / wx[size_t(frameDepth)], 1.0L, 1e-5L);
        }
    }
}

// The world's frame is the layout as built, to the last bit: after any
// number of moves, and for rooms built while the frame was elsewhere.
TEST_F(SceneFrameTest, BackInTheWorldsFrameEveryFloatIsAsBuilt) {
    std::vector<Room*> chain;
    auto scene = open(chain, true);
    const auto built = snapshot(*scene);

    struct Move {
        int depth;  // -1: the world's frame
        bool atFloor;
    };
    const std::vector<std::vector<Move>> routes = {
        {{kLevels, false}, {-1, false}},
        {{4, false}, {12, true}, {kLevels, true}, {5, false}, {-1, false}},
        {{-1, false}},
    };
    for (size_t r = 0; r < routes.size(); ++r) {
        SCOPED_TRACE("route " + std::to_string(r));
        double shift[3];
        for (const Move& m : routes[r]) {
            const Room* room = m.depth < 0 ? nullptr : chain[size_t(m.depth)];
            scene->moveToFrame(room, m.atFloor, *chain[5], shift);
        }
        EXPECT_EQ(scene->frameRoom(), nullptr);
        EXPECT_TRUE(snapshot(*scene) == built);
    }

    // Rooms built while the frame is a deep room's: back in the world's
    // frame they hold what building them there gives.
    std::vector<Room*> partChain;
    auto part = open(partChain, false);
    double shift[3];
    part->moveToFrame(partChain[6], false, *partChain[6], shift);
    for (const Room* r : partChain)
        for (const Portal& p : r->portals())
            if (!p.hasChildRoom()) part->buildChild(const_cast<Portal&>(p), reader);
    part->moveToFrame(nullptr, false, *partChain[6], shift);
    EXPECT_TRUE(snapshot(*part) == built);
}

// Through every move the eye keeps its place in its room to a small
// fraction of the room's width, the camera's pose with it.
TEST_F(SceneFrameTest, TheEyeKeepsItsPlaceInItsRoomThroughEveryMove) {
    std::vector<Room*> chain;
    auto scene = open(chain, false);
    for (int depth : {4, 9, 12, 20, kLevels}) {
        SCOPED_TRACE("eye at depth " + std::to_string(depth));
        const Room& room = *chain[size_t(depth)];
        double shift[3];
        scene->moveToFrame(&room, false, room, shift);
        const float w = room.extent(0);
        const Vector3 eye(room.minCorner().x + 0.3f * w, room.minCorner().y + 0.7f * w, room.maxCorner().z - 0.05f * w);
        Camera camera(&eye, nullptr);
        auto place = [&](int axis) {
            const float eyeAt = camera.eyePosition()[axis];
            const float cornerAt = axis == 2 ? room.maxCorner().z : room.minCorner()[axis];
            return (double(eyeAt) - double(cornerAt)) / double(room.extent(0));
        };
        const double before[3] = {place(0), place(1), place(2)};

        struct Move {
            const Room* frame;
            bool atFloor;
        };
        // The moves the eye's own rises and falls make: z counts from the
        // plane it is near, the room's top, which is its parent's floor.
        std::vector<Move> moves = {{chain[size_t(depth) - 1], true}, {&room, false}, {chain[size_t(depth) - 1], true}};
        // The world's frame holds a room 6e-4 wide to a few 1e-4 of its
        // width (floats near 1); a smaller one not at all.
        if (depth == 4) moves.push_back({nullptr, false});
        moves.push_back({&room, false});
        bool viaWorld = false;
        for (const Move& m : moves) {
            scene->moveToFrame(m.frame, m.atFloor, room, shift);
            camera.shift(shift);
            viaWorld = viaWorld || !m.frame;
            const double tolerance = viaWorld ? 5e-4 : 1e-4;
            for (int a = 0; a < 3; ++a) {
                EXPECT_NEAR(place(a), before[a], tolerance) << "axis " << a;
                EXPECT_EQ(camera.position()[a], camera.eyePosition()[a]) << "axis " << a;
            }
        }
        EXPECT_EQ(scene->roomAt(Vector3(camera.eyePosition())), &room);
    }
}

// followEye keeps the world's frame while the room holding the eye is
// wide enough for floats, moves to that room below, and counts z from the
// top or the floor, whichever the eye is nearer.
TEST_F(SceneFrameTest, TheFrameFollowsTheEyeOnlyWhereFloatsRunShort) {
    std::vector<Room*> chain;
    auto scene = open(chain, false);
    const auto built = snapshot(*scene);
    struct Case {
        int depth;
        double below;  // how far under the top, in the room's heights
        bool moves;
        bool atFloor;
    };
    const Case cases[] = {{0, 0.1, false, false},     {3, 0.1, false, false}, {3, 0.9, false, false},
                          {4, 0.1, true, false},      {4, 0.9, true, true},   {kLevels, 0.9, true, true},
                          {kLevels, 0.4, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + ", " + std::to_string(c.below) + " down");
        double shift[3];
        scene->moveToFrame(nullptr, false, *chain[0], shift);
        const Room& room = *chain[size_t(c.depth)];
        if (c.depth == kLevels) scene->moveToFrame(&room, false, room, shift);
        const Room* was = scene->frameRoom();
        const Vector3 eye(room.centre().x, room.centre().y,
                          float(double(room.maxCorner().z) - c.below * double(room.height())));
        ASSERT_EQ(scene->roomAt(eye), &room);
        const bool moved = scene->followEye(eye, shift);
        EXPECT_EQ(moved, c.moves && !(was == &room && !c.atFloor));
        EXPECT_EQ(scene->frameRoom(), c.moves ? &room : nullptr);
        EXPECT_EQ(scene->frameAtFloor(), c.atFloor);
        if (!c.moves) {
            EXPECT_TRUE(snapshot(*scene) == built) << "the world's frame, untouched";
        }
    }
}

// The overlay's matrix in a deep frame: the pose, with the eye where it is
// in the world's frame (as near as floats there can say), never NaN.
TEST_F(SceneFrameTest, TheOverlayMatrixGivesTheWorldPositionInADeepFrame) {
    std::vector<Room*> chain;
    auto scene = open(chain, false);
    long double x = -1.0L, y = -1.0L, width = 2.0L;
    for (int d = 1; d <= kLevels; ++d) {
        // d0 is the opening listed first or not: find it by the room.
        const Room& parent = *chain[size_t(d) - 1];
        size_t k = 0;
        while (parent.portals()[k].childRoom() != chain[size_t(d)]) ++k;
        float a0, a1, b0, b1;
        Room::openingSpan(k, parent.portals().size(), a0, a1, b0, b1);
        x += static_cast<long double>(a0) * width / 2.0L;
        y += static_cast<long double>(b0) * width / 2.0L;
        width = width * 0.4L / 3.0L;
    }
    const Room& deep = *chain[kLevels];
    double shift[3];
    scene->moveToFrame(&deep, false, deep, shift);
    const Vector3 eye(deep.centre().x, deep.centre().y, deep.maxCorner().z - 0.1f * deep.extent(0));
    Camera camera(&eye, nullptr);
    float m[16];
    shownCameraMatrix(camera, *scene, m);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(m[i])) << i;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m[i], camera.data()[i]) << i;
    EXPECT_NEAR(m[12], double(x + width / 2.0L), 1e-6);
    EXPECT_NEAR(m[13], double(y + width / 2.0L), 1e-6);
    // Tops: the root's at -1, then every level's height below it.
    double top = -1.0;
    for (int d = 0; d < kLevels; ++d) top -= double(chain[size_t(d)]->height());
    EXPECT_NEAR(m[14], top, 1e-6);

    // In the world's frame the matrix is the pose itself.
    scene->moveToFrame(nullptr, false, *chain[0], shift);
    const Vector3 start(0.25f, -0.5f, 0.75f);
    Camera above(&start, nullptr);
    shownCameraMatrix(above, *scene, m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(floatBits(m[i]), floatBits(above.data()[i])) << i;
}
