// The size layout of rooms in a RoomTree: a room's cells tile its floor
// with the areas their bytes ask for, its openings and blocks stand inside
// their cells, the rooms below are their openings' rectangles in every
// frame, switching keeps the eye's place in its room, and totals arriving
// or a switch between apparent size and disk usage lay rooms out again, a
// large room on a worker. No GL.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "folders/DirectoryReader.h"
#include "support/RoomBits.h"
#include "support/TempTree.h"
#include "world/Room.h"
#include "world/RoomTree.h"
#include "world/SquarifiedLayout.h"

namespace {

// The area of entry k's cell, in units of the floor's (0..1).
double cellShare(const Room& room, size_t k) {
    float a0, a1, b0, b1;
    room.sizeCell(k, 0.0, a0, a1, b0, b1);
    return (double(a1) - a0) * (double(b1) - b0) / 4.0;
}

size_t entryNamed(const Room& room, const std::string& name) {
    for (size_t k = 0; k < room.subfolders().size(); ++k)
        if (room.subfolders()[k].name == name) return k;
    for (size_t k = 0; k < room.files().size(); ++k)
        if (room.files()[k].name == name) return room.subfolders().size() + k;
    ADD_FAILURE() << "no entry " << name << " in " << room.path();
    return 0;
}

// A file of real bytes: every block of it is allocated.
void writeData(const std::string& path, size_t bytes) {
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'k');
}

uint64_t diskBytesOf(const std::string& path) {
    struct stat info;
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return uint64_t(info.st_blocks) * 512;
}

// The area two cells share (0 when they only touch).
double overlap(const float a[4], const float b[4]) {
    const double w = std::min(a[1], b[1]) - std::max(a[0], b[0]);
    const double h = std::min(a[3], b[3]) - std::max(a[2], b[2]);
    return w > 0 && h > 0 ? w * h : 0.0;
}

class SizeLayoutTest : public testing::Test {
protected:
    // Totals by path, as the scan would count them.
    void setTotals(RoomTree& rooms) {
        rooms.setFolderBytes([this](const std::string& path, SizeMeasure, uint64_t& bytes, bool& counted) {
            const auto it = totals.find(path);
            if (it == totals.end()) return false;
            bytes = it->second;
            counted = true;
            return true;
        });
    }

    std::unique_ptr<RoomTree> open(bool withTotals) {
        auto rooms = std::make_unique<RoomTree>();
        if (withTotals) setTotals(*rooms);
        openRootRoom(*rooms, tree.root(), reader);
        return rooms;
    }

    static void toSizeLayout(RoomTree& rooms, const Vector3& eye = Vector3(0, 0, -1.1f)) {
        double shift[3];
        rooms.setLayout(RoomLayout::Size, eye, shift);
        settle(rooms);
    }

    // Lays out every waiting room, the worker's included.
    static void settle(RoomTree& rooms) {
        double shift[3];
        while (rooms.relayoutsPending() > 0) {
            rooms.relayOutSome(Vector3(0, 0, 5), shift);
            std::this_thread::yield();
        }
    }

    // The room's cells tile its floor (the square 0..2 x 0..2 in units of
    // half its width), each with its share of the area within 1%; its
    // openings and its blocks' footprints lie inside their cells.
    static void expectTiles(const Room& room, const std::vector<uint64_t>& bytes) {
        SCOPED_TRACE(room.path());
        ASSERT_EQ(room.layout(), RoomLayout::Size);
        const size_t folders = room.subfolders().size();
        const size_t count = folders + room.files().size();
        ASSERT_EQ(bytes.size(), count);
        const std::vector<double> shares = SquarifiedLayout::shares(bytes);
        std::vector<std::array<float, 4>> cells(count);
        double total = 0.0;
        for (size_t k = 0; k < count; ++k) {
            float* c = cells[k].data();
            room.sizeCell(k, 0.0, c[0], c[1], c[2], c[3]);
            EXPECT_GE(c[0], -1e-6f);
            EXPECT_GE(c[2], -1e-6f);
            EXPECT_LE(c[1], 2.0f + 1e-5f);
            EXPECT_LE(c[3], 2.0f + 1e-5f);
            const double area = (double(c[1]) - c[0]) * (double(c[3]) - c[2]);
            total += area;
            EXPECT_NEAR(area / 4.0, shares[k], 0.01 * shares[k]) << "entry " << k;
            for (size_t j = 0; j < k; ++j) EXPECT_LT(overlap(c, cells[j].data()), 1e-9) << k << " and " << j;
        }
        if (count > 0) {
            EXPECT_NEAR(total, 4.0, 1e-4);
        }

        const float halfX = 0.5f * room.extent(0), halfY = 0.5f * room.extent(1);
        const float slack = 1e-5f * room.extent(0);
        for (size_t k = 0; k < folders; ++k) {
            const float* c = cells[k].data();
            const Portal& p = room.portals()[k];
            EXPECT_GE(p.nearCorner().x, room.minCorner().x + c[0] * halfX - slack);
            EXPECT_LE(p.farCorner().x, room.minCorner().x + c[1] * halfX + slack);
            EXPECT_GE(p.nearCorner().y, room.minCorner().y + c[2] * halfY - slack);
            EXPECT_LE(p.farCorner().y, room.minCorner().y + c[3] * halfY + slack);
            EXPECT_LT(p.nearCorner().x, p.farCorner().x) << "an opening keeps an area";
            EXPECT_LT(p.nearCorner().y, p.farCorner().y);
        }
        const std::vector<FileBlock> blocks = room.blocks();
        for (size_t k = 0; k < blocks.size(); ++k) {
            const float* c = cells[folders + k].data();
            Vector3 lo, hi;
            room.blockBounds(k, false, lo, hi);
            EXPECT_GT(lo.x, room.minCorner().x + c[0] * halfX - slack);
            EXPECT_LT(hi.x, room.minCorner().x + c[1] * halfX + slack);
            EXPECT_GT(lo.y, room.minCorner().y + c[2] * halfY - slack);
            EXPECT_LT(hi.y, room.minCorner().y + c[3] * halfY + slack);
            EXPECT_NEAR(lo.z, room.floorZ(), slack) << "a block stands on the floor";
            EXPECT_LT(hi.z, room.maxCorner().z);
        }
    }

    // Every built room's box is its opening's rectangle, its top the
    // parent's floor, bit for bit.
    static void expectRoomsHangAtTheirOpenings(const RoomTree& rooms) {
        for (const Room* r = rooms.firstRoom(); r; r = r->nextRoom()) {
            for (const Portal& p : r->portals()) {
                const Room* child = p.childRoom();
                if (!child) continue;
                SCOPED_TRACE(child->path());
                EXPECT_EQ(floatBits(p.nearCorner().x), floatBits(child->minCorner().x));
                EXPECT_EQ(floatBits(p.nearCorner().y), floatBits(child->minCorner().y));
                EXPECT_EQ(floatBits(p.farCorner().x), floatBits(child->maxCorner().x));
                EXPECT_EQ(floatBits(p.farCorner().y), floatBits(child->maxCorner().y));
                EXPECT_EQ(floatBits(r->minCorner().z), floatBits(child->maxCorner().z));
            }
        }
    }

    TempTree tree;
    DirectoryReader reader;
    std::map<std::string, uint64_t> totals;
};

// Rooms of many kinds: mixed folders and files of very different sizes with
// empty ones among them, one entry, none, and a long thin room below a
// thin cell (its own cells are laid out for its own shape).
TEST_F(SizeLayoutTest, CellsTileTheFloorWithTheirSharesAndHoldTheirOpeningsAndBlocks) {
    tree.mkdir("big");
    tree.file("big/a.bin", 900000);
    tree.file("big/b.txt", 30000);
    tree.file("big/c", 0);
    tree.mkdir("big/inner");
    tree.mkdir("small");
    tree.file("small/only.png", 10);
    tree.mkdir("empty");
    tree.mkdir("thin");
    for (int i = 0; i < 7; ++i) tree.file("thin/t" + std::to_string(i), size_t(1000 * (i + 1)));
    tree.file("top.zip", 400000);
    tree.file("zero", 0);
    tree.file("z2", 0);
    totals = {{tree.path("big/"), 930000},
              {tree.path("small/"), 10},
              {tree.path("empty/"), 0},
              {tree.path("thin/"), 28000},
              {tree.path("big/inner/"), 0}};
    auto rooms = open(true);
    toSizeLayout(*rooms);
    Room& root = *rooms->startRoom();
    for (const char* name : {"big", "small", "empty", "thin", "big/inner"})
        ASSERT_NE(rooms->buildRoomAtPath(root, name, reader), nullptr) << name;

    auto bytesOf = [&](const Room& room) {
        std::vector<uint64_t> out;
        for (size_t k = 0; k < room.subfolders().size(); ++k) out.push_back(totals.at(room.childPath(k)));
        for (const DirEntry& f : room.files()) out.push_back(f.size);
        return out;
    };
    for (const Room* r = rooms->firstRoom(); r; r = r->nextRoom()) {
        EXPECT_TRUE(r->countedLayout()) << r->path();
        expectTiles(*r, bytesOf(*r));
    }
    expectRoomsHangAtTheirOpenings(*rooms);
    // The largest entry's cell starts at the floor's low corner.
    size_t bigIndex = 0;
    while (root.subfolders()[bigIndex].name != "big") ++bigIndex;
    float a0, a1, b0, b1;
    root.sizeCell(bigIndex, 0.0, a0, a1, b0, b1);
    EXPECT_EQ(a0, 0.0f);
    EXPECT_EQ(b0, 0.0f);
    // A room under a cell has the cell's shape, and its own cells are laid
    // out for that shape: the thin room's 7 files come out no worse than
    // 4:1 in the world.
    const Room* thin = rooms->buildRoomAtPath(root, "thin", reader);
    for (size_t k = 0; k < thin->files().size(); ++k) {
        thin->sizeCell(k, 0.0, a0, a1, b0, b1);
        const float w = (a1 - a0) * 0.5f * thin->extent(0), h = (b1 - b0) * 0.5f * thin->extent(1);
        EXPECT_LT(std::max(w / h, h / w), 4.0f) << k;
    }
}

// The frame's walks lay the size layout out as the build did, thirty
// levels down (each room a few hundredths of its parent's floor): back in
// the world's frame every float is as built, and in a deep room's frame
// each room still hangs at its opening and the deepest has its walls apart.
TEST_F(SizeLayoutTest, EveryFrameKeepsTheRoomsAtTheirCells) {
    const int kLevels = 30;
    std::string path;
    for (int level = 0; level < kLevels; ++level) {
        tree.folders(path, 3);
        tree.file(path + "f.bin", size_t(100 + level));
        tree.file(path + "d1/g.bin", 5000);
        path += "d0/";
    }
    auto rooms = open(false);
    toSizeLayout(*rooms);
    Room* room = rooms->startRoom();
    std::vector<Room*> chain{room};
    for (int level = 0; level < kLevels; ++level) {
        for (Portal& p : room->portals())
            if (!p.hasChildRoom()) rooms->buildChild(p, reader);
        room = rooms->buildRoomAtPath(*room, "d0", reader);
        ASSERT_NE(room, nullptr);
        chain.push_back(room);
    }
    // Deep enough that the frame moves to the rooms down there.
    EXPECT_LT(chain[kLevels]->extent(0), RoomTree::kFrameRoomFraction * chain[0]->extent(0));
    const auto built = snapshot(*rooms);
    double shift[3];
    for (int depth : {kLevels, 20, 6}) {
        SCOPED_TRACE("frame room at depth " + std::to_string(depth));
        rooms->moveToFrame(chain[size_t(depth)], depth == kLevels, *chain[size_t(depth)], shift);
        expectRoomsHangAtTheirOpenings(*rooms);
        const Room& frame = *chain[size_t(depth)];
        EXPECT_LT(frame.minCorner().x, frame.maxCorner().x);
        EXPECT_LT(frame.minCorner().y, frame.maxCorner().y);
    }
    rooms->moveToFrame(nullptr, false, *chain[6], shift);
    EXPECT_TRUE(snapshot(*rooms) == built);
}

// Switching lays every room out again and gives the shift that keeps the
// eye at the same share of its room's box (and any anchored point at its
// own room's); back on the grid every float is as the grid built it.
TEST_F(SizeLayoutTest, SwitchingKeepsTheEyeInPlaceAndTheGridComesBackExactly) {
    tree.folders("", 5);
    tree.file("d3/huge", 2000000);
    tree.files("d3", 4);
    tree.file("big", 100000);
    auto rooms = open(false);
    Room* d3 = rooms->buildRoomAtPath(*rooms->startRoom(), "d3", reader);
    ASSERT_NE(d3, nullptr);
    const auto grid = snapshot(*rooms);

    const Vector3 eye(d3->minCorner().x + 0.3f * d3->extent(0), d3->minCorner().y + 0.6f * d3->extent(1),
                      d3->minCorner().z + 0.5f * d3->extent(2));
    // A second point, in another room (the start pose, say), is found again
    // at its own room's shares.
    Room& root = *rooms->startRoom();
    const Vector3 start(root.minCorner().x + 0.8f * root.extent(0), root.minCorner().y + 0.1f * root.extent(1),
                        root.minCorner().z + 0.9f * root.extent(2));
    const RoomTree::EyeAnchor startAnchor = rooms->anchorOf(start);
    ASSERT_EQ(startAnchor.room, &root);
    double shift[3];
    ASSERT_TRUE(rooms->setLayout(RoomLayout::Size, eye, shift));
    settle(*rooms);
    const Vector3 startNow = rooms->placeOf(startAnchor, start);
    EXPECT_NEAR((startNow.x - root.minCorner().x) / root.extent(0), 0.8f, 1e-4f);
    EXPECT_NEAR((startNow.y - root.minCorner().y) / root.extent(1), 0.1f, 1e-4f);
    EXPECT_NEAR((startNow.z - root.minCorner().z) / root.extent(2), 0.9f, 1e-4f);
    EXPECT_EQ(d3->layout(), RoomLayout::Size);
    const Vector3 moved(float(eye.x + shift[0]), float(eye.y + shift[1]), float(eye.z + shift[2]));
    EXPECT_EQ(rooms->roomAt(moved), d3);
    EXPECT_NEAR((moved.x - d3->minCorner().x) / d3->extent(0), 0.3f, 1e-4f);
    EXPECT_NEAR((moved.y - d3->minCorner().y) / d3->extent(1), 0.6f, 1e-4f);
    EXPECT_NEAR((moved.z - d3->minCorner().z) / d3->extent(2), 0.5f, 1e-4f);
    // Without totals the layout is provisional: d3 counts its own files.
    EXPECT_FALSE(rooms->startRoom()->countedLayout());

    ASSERT_TRUE(rooms->setLayout(RoomLayout::Grid, moved, shift));
    EXPECT_TRUE(snapshot(*rooms) == grid);
    EXPECT_FALSE(rooms->setLayout(RoomLayout::Grid, moved, shift)) << "nothing to do";
}

// Totals arriving: rooms laid out from provisional bytes are laid out again
// from the totals, and rooms whose boxes change shape for their new one; a
// room of more entries than a frame lays out goes to a worker and comes in
// whole once done.
TEST_F(SizeLayoutTest, ArrivingTotalsLayRoomsOutAgainALargeOneOffTheFrame) {
    tree.folders("", 2);
    tree.file("d0/middle", 3000000);
    tree.file("d1/large", 5000000);
    const size_t many = RoomTree::kRelayoutEntriesPerFrame + 10;
    tree.files("d1", int(many));
    tree.folders("d1", 1);
    auto rooms = open(false);
    Room& root = *rooms->startRoom();
    Room* d1 = rooms->buildRoomAtPath(root, "d1", reader);
    ASSERT_NE(d1, nullptr);
    Room* below = rooms->buildRoomAtPath(*d1, "d0", reader);
    ASSERT_NE(below, nullptr);
    toSizeLayout(*rooms);
    EXPECT_FALSE(root.countedLayout());
    EXPECT_TRUE(below->countedLayout()) << "no subfolders: nothing provisional";

    totals = {{tree.path("d0/"), 3000000}, {tree.path("d1/"), 5000000}, {tree.path("d1/d0/"), 0}};
    setTotals(*rooms);
    rooms->totalsArrived();
    EXPECT_EQ(rooms->relayoutsPending(), 2u);
    double shift[3];
    rooms->relayOutSome(Vector3(0, 0, 5), shift);
    // The root went at once; the large room is on the worker.
    EXPECT_TRUE(root.countedLayout());
    EXPECT_FALSE(d1->countedLayout());
    settle(*rooms);
    EXPECT_TRUE(d1->countedLayout());
    // Rooms whose boxes took another shape were laid out again for it, the
    // one below d1 too, though nothing of its own was provisional.
    for (const Room* r = rooms->firstRoom(); r; r = r->nextRoom())
        EXPECT_TRUE(r->cellsMadeFor(r->boxAspect())) << r->path();
    // The large folder now takes its share of the root's floor, no longer
    // nearly all of it.
    size_t d1Index = 0;
    while (root.subfolders()[d1Index].name != "d1") ++d1Index;
    float a0, a1, b0, b1;
    root.sizeCell(d1Index, 0.0, a0, a1, b0, b1);
    EXPECT_NEAR((a1 - a0) * (b1 - b0) / 4.0f, 5.0f / 8.0f, 0.01f);
    expectRoomsHangAtTheirOpenings(*rooms);
}

// A room of more entries than a frame lays out, built while the size
// layout is on, stands on provisional cells (equal ones, tiling the floor)
// at once, with its box where its opening puts it; the worker's cells then
// come in without moving the box, and a room built below meanwhile still
// hangs at its opening.
TEST_F(SizeLayoutTest, ALargeRoomBuiltInTheSizeLayoutStandsOnProvisionalCellsUntilItsOwnCome) {
    tree.mkdir("big");
    const size_t many = RoomTree::kRelayoutEntriesPerFrame + 10;
    tree.files("big", int(many));
    tree.file("big/large", 5000000);
    tree.mkdir("big/sub");
    tree.file("big/sub/inside", 10);
    tree.file("other", 1000);
    auto rooms = open(false);
    toSizeLayout(*rooms);
    ASSERT_EQ(rooms->relayoutsPending(), 0u);
    Room& root = *rooms->startRoom();
    Room* big = rooms->buildRoomAtPath(root, "big", reader);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->layout(), RoomLayout::Size);
    EXPECT_FALSE(big->countedLayout());
    EXPECT_EQ(rooms->relayoutsPending(), 1u);
    const size_t count = big->subfolders().size() + big->files().size();
    const size_t large = entryNamed(*big, "large");
    double total = 0.0;
    // Near even cells (rows differ by one entry at most), large/'s too.
    double least = 1.0, most = 0.0;
    for (size_t k = 0; k < count; ++k) {
        const double share = cellShare(*big, k);
        total += share;
        least = std::min(least, share);
        most = std::max(most, share);
    }
    EXPECT_NEAR(total, 1.0, 1e-4);
    EXPECT_LT(most, 1.5 * least);
    EXPECT_LT(cellShare(*big, large), 1.5 / double(count));
    const std::vector<uint32_t> box = floatsOf(*big);
    std::vector<uint32_t> boxOnly(box.begin(), box.begin() + 9);
    Room* sub = rooms->buildRoomAtPath(*big, "sub", reader);
    ASSERT_NE(sub, nullptr);

    settle(*rooms);
    EXPECT_FALSE(big->countedLayout()) << "its subfolder's total is still provisional";
    const std::vector<uint32_t> after = floatsOf(*big);
    EXPECT_TRUE(std::vector<uint32_t>(after.begin(), after.begin() + 9) == boxOnly) << "the box did not move";
    std::vector<uint64_t> bytes;
    bytes.push_back(10);  // sub/: its room's files, provisionally
    for (const DirEntry& f : big->files()) bytes.push_back(f.size);
    const std::vector<double> shares = SquarifiedLayout::shares(bytes);
    EXPECT_NEAR(cellShare(*big, large), shares[large], 0.01 * shares[large]);
    EXPECT_GT(cellShare(*big, large), 0.5);
    EXPECT_TRUE(sub->cellsMadeFor(sub->boxAspect()));
    expectRoomsHangAtTheirOpenings(*rooms);
}

// Apparent size and disk usage: a sparse file holds much and occupies
// nothing, a file of real bytes occupies its size. Switching the measure
// lays every room out again by the other size, keeping the eye at its
// place in its room (whose box changes with its cell); a large room whose
// cells were being made for the measure left behind is laid out again for
// the new one.
TEST_F(SizeLayoutTest, SwitchingTheMeasureLaysRoomsOutByTheOtherSize) {
    tree.mkdir("sparse");
    tree.file("sparse/hole", 50000000);
    tree.mkdir("dense");
    writeData(tree.path("dense/data"), 200000);
    tree.mkdir("dense/below");
    tree.file("hole", 10000000);
    writeData(tree.path("data"), 100000);
    tree.mkdir("many");
    tree.files("many", int(RoomTree::kRelayoutEntriesPerFrame));
    tree.file("many/hole", 10000000);
    writeData(tree.path("many/data"), 100000);
    const std::map<std::string, uint64_t> apparent = {
        {tree.path("sparse/"), 50000000}, {tree.path("dense/"), 200000}, {tree.path("many/"), 10100000}};
    const std::map<std::string, uint64_t> disk = {{tree.path("sparse/"), diskBytesOf(tree.path("sparse/hole"))},
                                                  {tree.path("dense/"), diskBytesOf(tree.path("dense/data"))},
                                                  {tree.path("many/"), diskBytesOf(tree.path("many/data"))}};
    ASSERT_LT(disk.at(tree.path("sparse/")), 100000u) << "the file system keeps holes";
    auto rooms = open(false);
    rooms->setFolderBytes([&](const std::string& path, SizeMeasure measure, uint64_t& bytes, bool& counted) {
        const std::map<std::string, uint64_t>& by = measure == SizeMeasure::DiskUsage ? disk : apparent;
        const auto it = by.find(path);
        bytes = it == by.end() ? 0 : it->second;
        counted = true;
        return true;
    });
    Room& root = *rooms->startRoom();
    Room* dense = rooms->buildRoomAtPath(root, "dense", reader);
    Room* many = rooms->buildRoomAtPath(root, "many", reader);
    ASSERT_NE(dense, nullptr);
    ASSERT_NE(many, nullptr);
    toSizeLayout(*rooms);
    EXPECT_GT(cellShare(root, entryNamed(root, "sparse")), 10 * cellShare(root, entryNamed(root, "dense")));
    // (An entry's cell never goes below a tenth of an even share.)
    EXPECT_GT(cellShare(root, entryNamed(root, "hole")), 3 * cellShare(root, entryNamed(root, "data")));
    EXPECT_GT(cellShare(*many, entryNamed(*many, "hole")), 10 * cellShare(*many, entryNamed(*many, "data")));

    const Vector3 eye(dense->minCorner().x + 0.3f * dense->extent(0), dense->minCorner().y + 0.7f * dense->extent(1),
                      dense->minCorner().z + 0.5f * dense->extent(2));
    const float denseWidth = dense->extent(0);
    rooms->setSizeMeasure(SizeMeasure::DiskUsage);
    EXPECT_EQ(rooms->sizeMeasure(), SizeMeasure::DiskUsage);
    EXPECT_EQ(rooms->relayoutsPending(), rooms->roomCount());
    double shift[3];
    ASSERT_TRUE(rooms->relayOutSome(eye, shift));
    EXPECT_GT(dense->extent(0), 2.0f * denseWidth) << "dense/ now takes most of the floor";
    const Vector3 moved(float(eye.x + shift[0]), float(eye.y + shift[1]), float(eye.z + shift[2]));
    EXPECT_EQ(rooms->roomAt(moved), dense);
    EXPECT_NEAR((moved.x - dense->minCorner().x) / dense->extent(0), 0.3f, 1e-4f);
    EXPECT_NEAR((moved.y - dense->minCorner().y) / dense->extent(1), 0.7f, 1e-4f);
    EXPECT_NEAR((moved.z - dense->minCorner().z) / dense->extent(2), 0.5f, 1e-4f);
    // many/ went to a worker by disk usage; switching back before it is
    // taken in leaves its cells to be made again by apparent size.
    rooms->setSizeMeasure(SizeMeasure::Apparent);
    rooms->setSizeMeasure(SizeMeasure::DiskUsage);
    rooms->setSizeMeasure(SizeMeasure::Apparent);
    settle(*rooms);
    EXPECT_GT(cellShare(*many, entryNamed(*many, "hole")), 10 * cellShare(*many, entryNamed(*many, "data")));
    EXPECT_GT(cellShare(root, entryNamed(root, "sparse")), 10 * cellShare(root, entryNamed(root, "dense")));

    rooms->setSizeMeasure(SizeMeasure::DiskUsage);
    settle(*rooms);
    EXPECT_GT(cellShare(root, entryNamed(root, "dense")), 3 * cellShare(root, entryNamed(root, "sparse")));
    EXPECT_GT(cellShare(root, entryNamed(root, "data")), 3 * cellShare(root, entryNamed(root, "hole")));
    EXPECT_GT(cellShare(*many, entryNamed(*many, "data")), 10 * cellShare(*many, entryNamed(*many, "hole")));
    std::vector<uint64_t> rootBytes;
    for (size_t k = 0; k < root.subfolders().size(); ++k) rootBytes.push_back(disk.at(root.childPath(k)));
    for (const DirEntry& f : root.files()) rootBytes.push_back(diskBytesOf(root.path() + std::string(f.name)));
    expectTiles(root, rootBytes);
    expectRoomsHangAtTheirOpenings(*rooms);
}

}  // namespace

// A built room read again (a refresh) whose folder grew: the rooms above
// it are laid out again for the new total, as when totals arrive, and
// every room still hangs at its opening.
TEST_F(SizeLayoutTest, ARefreshedRoomsNewTotalLaysOutEveryRoomAboveIt) {
    tree.mkdir("a");
    tree.mkdir("a/inner");
    tree.file("a/inner/data", 1000000);
    tree.file("a/beside", 1000000);
    tree.mkdir("b");
    tree.file("b/other", 2000000);
    totals = {{tree.path("a/"), 2000000}, {tree.path("a/inner/"), 1000000}, {tree.path("b/"), 2000000}};
    auto rooms = open(true);
    Room& root = *rooms->startRoom();
    Room* inner = rooms->buildRoomAtPath(root, "a/inner", reader);
    ASSERT_NE(inner, nullptr);
    const Room* a = inner->parent();
    ASSERT_NE(a, nullptr);
    toSizeLayout(*rooms);
    EXPECT_NEAR(cellShare(root, entryNamed(root, "a")), 0.5, 0.01);
    EXPECT_NEAR(cellShare(*a, entryNamed(*a, "inner")), 0.5, 0.01);

    // a/inner/data grows ninefold; the scan's totals follow, as a refresh
    // of the index moves them up the chain.
    tree.file("a/inner/data", 9000000);
    totals = {{tree.path("a/"), 10000000}, {tree.path("a/inner/"), 9000000}, {tree.path("b/"), 2000000}};
    rooms->replaceFiles(*inner, DirEntryArray{DirEntry{"data", 9000000, 9000000}});
    EXPECT_EQ(rooms->relayoutsPending(), 2u) << "a/ and the root wait for their turn";
    settle(*rooms);
    EXPECT_NEAR(cellShare(root, entryNamed(root, "a")), 10.0 / 12.0, 0.01);
    EXPECT_NEAR(cellShare(*a, entryNamed(*a, "inner")), 0.9, 0.01);
    for (const Room* r = rooms->firstRoom(); r; r = r->nextRoom())
        EXPECT_TRUE(r->cellsMadeFor(r->boxAspect())) << r->path();
    expectRoomsHangAtTheirOpenings(*rooms);
}
