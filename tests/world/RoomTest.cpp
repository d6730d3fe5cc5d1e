// Room construction on real folders: box size, block layers and grid, the
// opening grid, panel placements, child paths, and the spatial queries.
// Nothing here needs a GL context.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "folders/DirectoryReader.h"
#include "geometry/Matrix.h"
#include "render/Scene.h"
#include "render/SceneColours.h"
#include "support/TempTree.h"
#include "world/Room.h"

namespace {

// Absolute slack for comparing computed coordinates. The expected shares are written to four
// decimals, so their rounding error of up to 0.00005 has to fit inside it.
const float kTol = 1e-4f;

// GoogleTest makes a new fixture object for each test, so every test starts with its own folder
// tree and folder names can repeat between tests.
class RoomTest : public ::testing::Test {
protected:
    // Builds a room with the x and y sides running from -1 to 1. The z of the first corner, -1,
    // becomes the room's top and the room extends down from there, so the z of the second corner
    // has no effect.
    std::unique_ptr<Room> root(const std::string& path) {
        return std::make_unique<Room>(path, reader, Vector3(-1, -1, -1), Vector3(1, 1, 1));
    }

    TempTree tree;
    DirectoryReader reader;
};

// Block centres along x or y for a grid of side g, in room-local units.
const std::vector<std::vector<float>> kCentres = {{}, {-0.5f}, {-0.75f, 0.25f}, {-0.8333f, -0.1667f, 0.5f}};

// Expected layout for one file count. The side is also the index into kCentres, whose entry 0 is
// empty for that reason, and it must stay at least 1 because the loop below divides by its square.
struct FileLayout {
    int files;
    int layers;    // L
    int side;      // g
    float height;  // world units, root bounds
};

}  // namespace

TEST_F(RoomTest, BlockLayersGridAndHeightFollowTheFileCount) {
    // The cases sit on both sides of each step. The layer count equals files / (side * side) + 1
    // in whole numbers, so 35 files give 35 / 9 + 1 = 4 and 36 give 5, which leaves the top layer
    // empty when the ones below are exactly full. The height is the larger of 0.2 per layer and
    // 0.2 * 2 * 2 = 0.8, so only five layers raise it to 1.0.
    const FileLayout cases[] = {{0, 1, 1, 0.8f}, {1, 1, 2, 0.8f},  {3, 1, 2, 0.8f},  {4, 1, 3, 0.8f},
                                {9, 2, 3, 0.8f}, {10, 2, 3, 0.8f}, {35, 4, 3, 0.8f}, {36, 5, 3, 1.0f}};
    for (const FileLayout& c : cases) {
        SCOPED_TRACE("files: " + std::to_string(c.files));
        const std::string dir = tree.mkdir("f" + std::to_string(c.files));
        // The helper takes a path relative to the tree's root, while mkdir returned the full path,
        // so the root prefix is cut off.
        tree.files(dir.substr(tree.root().size()), c.files);
        auto room = root(dir);

        EXPECT_NEAR(room->maxCorner().z, -1.0f, kTol);
        EXPECT_NEAR(room->minCorner().z, -1.0f - c.height, kTol);
        EXPECT_NEAR(room->extent(2), c.height, kTol);
        EXPECT_NEAR(room->centre().z, -1.0f - c.height / 2, kTol);
        EXPECT_TRUE(room->portals().empty());
        // Fatal on mismatch, because the loop below indexes the blocks by file count.
        ASSERT_EQ(room->blocks().size(), size_t(c.files));

        // Creation order fills a layer row by row (x first), then the next layer.
        const int perLayer = c.side * c.side;
        for (int k = 0; k < c.files; ++k) {
            // For k = 14 of 35 files, with side 3 and four layers: layer 14 / 9 = 1, the remainder
            // 5 gives i = 2 and j = 1, so the block is expected at x 0.5, y -0.1667 and z -1 + 2/4
            // = -0.5.
            const FileBlock b = room->blocks()[size_t(k)];
            const int layer = k / perLayer;
            const int i = (k % perLayer) % c.side;
            const int j = (k % perLayer) / c.side;
            EXPECT_NEAR(b.position().x, kCentres[size_t(c.side)][size_t(i)], kTol) << k;
            EXPECT_NEAR(b.position().y, kCentres[size_t(c.side)][size_t(j)], kTol) << k;
            EXPECT_NEAR(b.position().z, -1.0f + float(layer + 1) / float(c.layers), kTol) << k;
            EXPECT_LT(layer, c.layers);
            EXPECT_NEAR(b.size(), 0.16f, 1e-6f);
        }
    }
}

// With ten files the side is 3 and there are two layers. Blocks 0 to 8 fill the first at -1 + 1/2
// = -0.5, and block 9 starts again at the first row and column of the second, at z 0.
TEST_F(RoomTest, NineFilesFillOnlyTheLowerOfTwoLayersAndTheTenthStartsTheUpper) {
    tree.files("", 10);
    auto room = root(tree.root());
    ASSERT_EQ(room->blocks().size(), 10u);
    for (size_t k = 0; k < 9; ++k) EXPECT_NEAR(room->blocks()[k].position().z, -0.5f, kTol);
    EXPECT_NEAR(room->blocks()[9].position().z, 0.0f, kTol);
    EXPECT_NEAR(room->blocks()[9].position().x, -0.8333f, kTol);
    EXPECT_NEAR(room->blocks()[9].position().y, -0.8333f, kTol);
}

TEST_F(RoomTest, BlocksReferToTheNamesOfTheRoomsOwnListing) {
    tree.file("first.txt");
    // A long name is included because short strings may be stored inside the string object itself,
    // where a pointer to the characters would behave differently from one to heap storage.
    tree.file("second-with-a-name-longer-than-the-short-string-buffer.dat");
    auto room = root(tree.root());
    ASSERT_EQ(room->blocks().size(), room->files().size());
    for (size_t k = 0; k < room->files().size(); ++k) {
        // On two character pointers EXPECT_EQ compares addresses, not text, so an equal copy of
        // the name would fail here.
        EXPECT_EQ(room->blocks()[k].name(), room->files()[k].name.data());  // shared, not copied
        // Comparing as a C string also checks that a terminator follows the name's last character,
        // which the address check alone cannot show.
        EXPECT_STREQ(room->blocks()[k].name(), std::string(room->files()[k].name).c_str());
    }
}

struct OpeningCase {
    int folders;
    // The figures follow from openings 0.4 / n wide, with equal gaps of 0.6 / (n + 1) between them
    // and at both walls. For n = 3 the width is 0.1333 and the gap 0.15, so the second opening
    // starts at 0.15 + 0.1333 + 0.15 = 0.4333.
    std::vector<float> starts;  // one per grid column; shares of the width from the minimum side
    std::vector<float> ends;
};

TEST_F(RoomTest, OpeningsFillAGridAlongXThenYWithTheirShares) {
    const OpeningCase cases[] = {
        {1, {0.30f}, {0.70f}},
        {2, {0.20f, 0.60f}, {0.40f, 0.80f}},
        {3, {0.20f, 0.60f}, {0.40f, 0.80f}},  // a 2 x 2 grid with one cell empty
        {5, {0.15f, 0.4333f, 0.7167f}, {0.2833f, 0.5667f, 0.85f}},
        {10, {0.12f, 0.34f, 0.56f, 0.78f}, {0.22f, 0.44f, 0.66f, 0.88f}},
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE("folders: " + std::to_string(c.folders));
        const std::string dir = tree.mkdir("s" + std::to_string(c.folders));
        tree.folders(dir.substr(tree.root().size()), c.folders);
        auto room = root(dir);
        EXPECT_NEAR(room->extent(2), 0.8f, kTol);  // subfolders do not change the height
        EXPECT_TRUE(room->blocks().empty());

        // The listing order decides the cells; list the folder the same way.
        DirEntryArray files;
        DirEntryArray subfolders;
        // This second listing must return the same order as the one the room made, so nothing may
        // change in the folder between the two.
        ASSERT_TRUE(reader.listFolder(dir.c_str(), files, subfolders));
        ASSERT_EQ(room->portals().size(), size_t(c.folders));
        const size_t n = c.starts.size();
        for (size_t k = 0; k < room->portals().size(); ++k) {
            const Portal& p = room->portals()[k];
            // Columns advance first. With five folders and n = 3, portal 4 is in column 1 and row
            // 1. The same shares serve both axes because the grid has equal spacing in x and y and
            // the room is square.
            const size_t i = k % n;
            const size_t j = k / n;
            EXPECT_EQ(p.path(), dir + std::string(subfolders[k].name) + "/");
            EXPECT_FALSE(p.hasChildRoom());
            // Adding 1 and halving turns a coordinate in -1..1 into a share of the room's width.
            EXPECT_NEAR((p.nearCorner().x + 1) / 2, c.starts[i], kTol) << k;
            EXPECT_NEAR((p.farCorner().x + 1) / 2, c.ends[i], kTol) << k;
            EXPECT_NEAR((p.nearCorner().y + 1) / 2, c.starts[j], kTol) << k;
            EXPECT_NEAR((p.farCorner().y + 1) / 2, c.ends[j], kTol) << k;
            // Both corners have the floor's z, so an opening is a flat rectangle lying in the
            // floor.
            EXPECT_FLOAT_EQ(p.nearCorner().z, room->minCorner().z);
            EXPECT_FLOAT_EQ(p.farCorner().z, room->minCorner().z);
        }
    }
}

TEST_F(RoomTest, OpeningsNeverOverlapNorTouchAWallForEveryGridUpTo12) {
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE("n: " + std::to_string(n));
        const std::string dir = tree.mkdir("n" + std::to_string(n));
        // A square number of folders fills the n by n grid completely, so every neighbouring pair
        // of cells is present to be compared.
        tree.folders(dir.substr(tree.root().size()), n * n);
        // A room that is not square, so x and y are checked separately.
        Room room(dir, reader, Vector3(-0.3f, 0.1f, -2), Vector3(0.5f, 0.35f, 0));
        const std::vector<Portal>& ps = room.portals();
        ASSERT_EQ(ps.size(), size_t(n * n));
        for (size_t a = 0; a < ps.size(); ++a) {
            const Portal& p = ps[a];
            EXPECT_LT(p.nearCorner().x, p.farCorner().x);
            EXPECT_LT(p.nearCorner().y, p.farCorner().y);
            EXPECT_GT(p.nearCorner().x, room.minCorner().x);
            EXPECT_LT(p.farCorner().x, room.maxCorner().x);
            EXPECT_GT(p.nearCorner().y, room.minCorner().y);
            EXPECT_LT(p.farCorner().y, room.maxCorner().y);
            for (size_t b = a + 1; b < ps.size(); ++b) {
                const Portal& q = ps[b];
                // Two rectangles are disjoint if they are separated along at least one axis. The
                // strict comparisons make openings that merely share an edge fail as well.
                const bool apart = p.farCorner().x < q.nearCorner().x || q.farCorner().x < p.nearCorner().x ||
                                   p.farCorner().y < q.nearCorner().y || q.farCorner().y < p.nearCorner().y;
                EXPECT_TRUE(apart) << a << " and " << b;
            }
        }
    }
}

TEST_F(RoomTest, ChildPathsHaveNoLengthLimitAndTheirFoldersStillList) {
    // Six levels of 200-character names: well past 1024 characters.
    std::string rel;
    for (int level = 0; level < 6; ++level) {
        // Each level adds 201 characters, so six levels give 1206 before the root's own path is
        // counted. Every name stays at 200 because file systems commonly limit a single name to
        // 255 bytes.
        rel += std::string(200, char('a' + level)) + "/";
        tree.mkdir(rel);
    }
    tree.file(rel + "deep-file");

    std::unique_ptr<Room> room = root(tree.root());
    std::vector<std::unique_ptr<Room>> chain;
    for (int level = 0; level < 6; ++level) {
        // The rooms are held by pointer, so growing the chain does not move them and this
        // reference stays valid through the push_back below.
        Room& parent = chain.empty() ? *room : *chain.back();
        ASSERT_EQ(parent.portals().size(), 1u);
        const Portal& p = parent.portals()[0];
        chain.push_back(std::make_unique<Room>(p.path(), reader, p.nearCorner(), p.farCorner()));
    }
    EXPECT_EQ(std::string(chain.back()->path()), tree.root() + rel);
    EXPECT_GT(std::string(chain.back()->path()).size(), 1024u);
    ASSERT_EQ(chain.back()->files().size(), 1u);
    EXPECT_EQ(chain.back()->files()[0].name, "deep-file");
}

// Follows two levels down, passing each opening's corners as the next room's bounds. Both corners
// have the z of the parent's floor, which therefore becomes the child's top.
TEST_F(RoomTest, ChildRoomUnderAnOpeningHangsBelowItAndKeepsAMinimumHeight) {
    tree.mkdir("d0");
    tree.mkdir("d0/e0");
    auto top = root(tree.root());
    ASSERT_EQ(top->portals().size(), 1u);
    const Portal& opening = top->portals()[0];
    EXPECT_NEAR(opening.nearCorner().x, -0.4f, kTol);
    EXPECT_NEAR(opening.farCorner().x, 0.4f, kTol);

    Room child(opening.path(), reader, opening.nearCorner(), opening.farCorner());
    EXPECT_EQ(std::string(child.path()), tree.root() + "d0/");
    EXPECT_NEAR(child.minCorner().x, -0.4f, kTol);
    EXPECT_NEAR(child.maxCorner().y, 0.4f, kTol);
    EXPECT_NEAR(child.maxCorner().z, -1.8f, kTol);  // the parent's floor
    EXPECT_NEAR(child.extent(2), 0.2f, kTol);       // 0.2 * 0.8 * 0.8 is less than one layer

    // The child is 0.8 wide; its one opening is 0.32 wide and the room below
    // it still gets a full layer's height.
    ASSERT_EQ(child.portals().size(), 1u);
    const Portal& inner = child.portals()[0];
    // An only opening takes 0.4 of the width, and 0.4 * 0.8 = 0.32.
    EXPECT_NEAR(inner.farCorner().x - inner.nearCorner().x, 0.32f, kTol);
    Room grandchild(inner.path(), reader, inner.nearCorner(), inner.farCorner());
    EXPECT_NEAR(grandchild.extent(0), 0.32f, kTol);
    EXPECT_NEAR(grandchild.extent(1), 0.32f, kTol);
    // The area term gives just 0.2 * 0.32 * 0.32 = 0.02, so the one-layer minimum of 0.2 decides.
    // The slack absorbs rounding from subtracting two z values.
    EXPECT_GE(grandchild.extent(2), 0.2f - kTol);
    EXPECT_NEAR(grandchild.maxCorner().z, child.minCorner().z, kTol);
}

// A folder that cannot be listed still yields a room with valid walls. The two rooms differ only
// in the second corner's z, and both must come out the same.
TEST_F(RoomTest, MissingFolderGivesAnEmptyRoomAndBoundsMaxZIsIgnored) {
    Room a(tree.path("missing/"), reader, Vector3(-1, -1, -1), Vector3(1, 1, 1));
    Room b(tree.path("missing/"), reader, Vector3(-1, -1, -1), Vector3(1, 1, -500));
    for (const Room* r : {&a, &b}) {
        EXPECT_TRUE(r->portals().empty());
        EXPECT_TRUE(r->blocks().empty());
        EXPECT_NEAR(r->minCorner().z, -1.8f, kTol);
        EXPECT_NEAR(r->maxCorner().z, -1.0f, kTol);
        EXPECT_NEAR(r->centre().x, 0.0f, kTol);
        EXPECT_NEAR(r->centre().y, 0.0f, kTol);
    }
    // A small room gets its height from the layer term.
    Room small(tree.path("missing/"), reader, Vector3(0, 0, 0), Vector3(0.5f, 0.5f, 0));
    // The area term is 0.2 * 0.5 * 0.5 = 0.05, below the 0.2 of one layer. The room runs from 0
    // down to -0.2, hence the centre at -0.1.
    EXPECT_NEAR(small.extent(2), 0.2f, kTol);
    EXPECT_NEAR(small.centre().z, -0.1f, kTol);
}

TEST_F(RoomTest, PanelsCarryTheRoomStyleAndLandOnTheirFaces) {
    auto room = root(tree.root());
    // The square's centre and its +x / +y edge midpoints, pushed through each
    // placement, must land on the face (centre) and within it (edges).
    struct Face {
        int axis;
        float value;
    };
    // Indexed by panel number, so the order must match the room's panels and there must be an
    // entry for each one. There is none for z = 1: the top has no panel.
    const Face faces[] = {{0, -1}, {0, 1}, {1, 1}, {1, -1}, {2, -1}};
    for (int k = 0; k < Room::PanelCount; ++k) {
        SCOPED_TRACE("panel " + std::to_string(k));
        const Panel& p = room->panel(k);
        const float* m = p.placement().data();
        for (const Vector3& v :
             {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(-1, -1, 0), Vector3(1, 1, 0)}) {
            // Multiplies by a column-major matrix, where m[12] to m[14] hold the translation.
            const float out[3] = {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12],
                                  m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
                                  m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]};
            EXPECT_NEAR(out[faces[k].axis], faces[k].value, 1e-3f);
            // Keeps the panel from reaching past the room's unit cube, which the check on the
            // face's own axis would not notice.
            for (int a = 0; a < 3; ++a) EXPECT_LE(std::fabs(out[a]), 1.0f + 1e-3f);
        }
    }
    // Translation x rotation: the translation is the matrix's last column.
    EXPECT_NEAR(room->panel(0).placement().data()[12], -1.0f, 1e-6f);
    EXPECT_NEAR(room->panel(2).placement().data()[13], 1.0f, 1e-6f);
    EXPECT_NEAR(room->panel(4).placement().data()[14], -1.0f, 1e-6f);
}

// NaN makes every ordered comparison false, so the query has to accept a point by passing its
// bounds checks; rejecting only points found outside would let NaN through.
TEST_F(RoomTest, ContainsPointIsInclusiveOnEveryFaceAndRejectsNaN) {
    auto room = root(tree.root());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vector3 point;
        bool inside;
    };
    // The empty root room spans z from -1.8 to -1. The first two points are opposite corners lying
    // exactly on three faces each, and the points 0.0001 outside show that the query adds no
    // tolerance.
    const Case cases[] = {
        {{1, 1, -1}, true},
        {{-1, -1, -1.8f}, true},
        {{0, 0, -0.99f}, false},
        {{0, 0, -1.4f}, true},
        {{-1, 0.3f, -1.2f}, true},
        {{1.0001f, 0, -1.2f}, false},
        {{0, -1.0001f, -1.2f}, false},
        {{0, 0, -1.8001f}, false},
        {{nan, 0, -1.4f}, false},
        {{0, nan, -1.4f}, false},
        {{0, 0, nan}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(room->containsPoint(c.point), c.inside) << c.point.x << ", " << c.point.y << ", " << c.point.z;
    }
    EXPECT_FLOAT_EQ(room->extent(0), 2.0f);
    EXPECT_FLOAT_EQ(room->extent(1), 2.0f);
    EXPECT_EQ(std::string(room->path()), tree.root());
    EXPECT_EQ(room->nextRoom(), nullptr);
}
