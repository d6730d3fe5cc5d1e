// InfoLine: the words for what a pick met: a file's name, type and size, a
// folder's totals from the index (or "scanning"), or its own files' bytes
// from its built room, by apparent size or disk usage; nothing for walls,
// floors and empty space.
#include "app/InfoLine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "folders/DirectoryReader.h"
#include "gl/GlState.h"
#include "input/DisplayFlags.h"
#include "render/Scene.h"
#include "render/SceneColours.h"
#include "scan/SizeText.h"
#include "scan/TreeIndex.h"
#include "support/TempTree.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

TEST(InfoLineTest, FileTypesByExtension) {
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"notes.txt", "text"},       {"MAIN.CPP", "C++ source"},
        {"photo.JpG", "JPEG image"}, {"archive.tar.gz", "gzip archive"},
        {"data.xyz", "XYZ file"},    {"Makefile", "file"},
        {".bashrc", "file"},         {"trailing.", "file"},
        {"ls.1", "manual page"},
    };
    for (const auto& c : cases) EXPECT_EQ(fileTypeOf(c.name), c.type) << c.name;
}

class InfoLineRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.mkdir("docs");
        tree.file("docs/a.pdf", 1536);
        tree.file("docs/b.txt", 512);
        tree.mkdir("docs/inner");
        tree.file("photo.png", 3u << 20);
        root = scene.rooms().registerRoom(
            std::make_unique<Room>(tree.root(), reader, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    }
    int portalIndex(const std::string& name) const {
        for (size_t i = 0; i < root->portals().size(); ++i)
            if (root->portals()[i].path() == tree.root() + name + "/") return int(i);
        return -1;
    }
    int fileIndex(const std::string& name) const {
        for (size_t i = 0; i < root->files().size(); ++i)
            if (root->files()[i].name == name) return int(i);
        return -1;
    }
    PickResult pick(PickKind kind, int index) const {
        PickResult p;
        p.kind = kind;
        p.room = root;
        p.index = index;
        return p;
    }

    TempTree tree;
    DirectoryReader reader;
    RoomTree rooms;
    GlState noContext;  // the scene draws nothing here: a cache of no context will do
    Scene scene{noContext, rooms, kSceneColours, kSceneColourCount, SurfaceStyle{}, SurfaceStyle{}};
    Room* root = nullptr;
};

TEST_F(InfoLineRoomTest, FilesAndFoldersWithoutTheIndex) {
    EXPECT_EQ(describePick(pick(PickKind::Block, fileIndex("photo.png")), tree.root(), nullptr),
              "photo.png  PNG image  3.0 MiB");
    const PickResult docs = pick(PickKind::Opening, portalIndex("docs"));
    EXPECT_EQ(describePick(docs, tree.root(), nullptr), "docs/  folder  not read yet");
    scene.rooms().buildChild(root->portals()[size_t(docs.index)], reader);
    EXPECT_EQ(describePick(docs, tree.root(), nullptr), "docs/  folder  2.0 KiB in 2 files here, 1 folders");
    // Walls, floors, nothing, and indexes out of range say nothing.
    for (const PickResult& p : {pick(PickKind::Wall, 0), pick(PickKind::Floor, 0), PickResult(),
                                pick(PickKind::Block, 99), pick(PickKind::Opening, 99)})
        EXPECT_EQ(describePick(p, tree.root(), nullptr), "");
}

TEST_F(InfoLineRoomTest, FolderTotalsComeFromTheIndexOnceItIsFinished) {
    TreeIndex index;
    FolderListing rootListing;
    rootListing.names = "docs";
    rootListing.folders.push_back({0, 0, 4});
    uint32_t docs = 0, inner = 0, none = 0;
    ASSERT_TRUE(index.addListing(TreeIndex::kRootFolder, rootListing, docs));
    FolderListing docsListing;
    docsListing.names = "a.pdfb.txtinner";
    docsListing.files.push_back({uint64_t(5) << 30, 0, 5, 4096});  // beyond 32 bits in the index
    docsListing.files.push_back({512, 5, 5, 1024});
    docsListing.folders.push_back({0, 10, 5});
    ASSERT_TRUE(index.addListing(docs, docsListing, inner));
    const PickResult p = pick(PickKind::Opening, portalIndex("docs"));
    EXPECT_EQ(describePick(p, tree.root(), &index), "docs/  folder  scanning");
    ASSERT_TRUE(index.addListing(inner, FolderListing(), none));
    index.finish();
    EXPECT_EQ(describePick(p, tree.root(), &index), "docs/  folder  5.0 GiB in 2 files, 1 folders");
    EXPECT_EQ(describePick(p, tree.root(), &index, SizeMeasure::DiskUsage),
              "docs/  folder  5.0 KiB on disk in 2 files, 1 folders");
}

// Files of 4 GiB and more keep their whole size from the listing on: in the
// size mode's blocks (a 4 GiB file gets the largest, as a 5 GiB one does,
// not less than a 1,023-byte one), in a block's line and in the total of a
// built room's files.
TEST(InfoLineSizeTest, SizesPastFourGibibytesAreWholeInBlocksLinesAndTotals) {
    TempTree tree;
    tree.mkdir("big");
    tree.file("big/small", 1023);
    tree.file("big/four", size_t(4) << 30);  // sparse: no disk space used
    tree.file("big/five", size_t(5) << 30);
    DirectoryReader reader;
    RoomTree rooms;
    GlState noContext;  // the scene draws nothing here: a cache of no context will do
    Scene scene{noContext, rooms, kSceneColours, kSceneColourCount, SurfaceStyle{}, SurfaceStyle{}};
    Room* root =
        scene.rooms().registerRoom(std::make_unique<Room>(tree.root(), reader, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    ASSERT_EQ(root->portals().size(), 1u);
    PickResult opening;
    opening.kind = PickKind::Opening;
    opening.room = root;
    opening.index = 0;
    scene.rooms().buildChild(root->portals()[0], reader);
    EXPECT_EQ(describePick(opening, tree.root(), nullptr), "big/  folder  9.0 GiB in 3 files here, 0 folders");

    const Room& big = *root->portals()[0].childRoom();
    float blockOf[3] = {0, 0, 0};  // small, four, five
    for (size_t i = 0; i < big.files().size(); ++i) {
        const std::string name(big.files()[i].name);
        const int slot = name == "small" ? 0 : name == "four" ? 1 : 2;
        blockOf[slot] = big.shownBlockSize(i, true);
        PickResult block;
        block.kind = PickKind::Block;
        block.room = &big;
        block.index = int(i);
        if (name == "five") {
            EXPECT_EQ(describePick(block, tree.root(), nullptr), "five  file  5.0 GiB");
        }
    }
    EXPECT_LT(blockOf[0], blockOf[1]);
    EXPECT_EQ(blockOf[1], blockOf[2]);  // both past 1 GiB: the usual size

    // By disk usage the sparse files are what they occupy: the line says
    // "on disk", and the blocks shrink to their blocks' size.
    uint64_t diskTotal = 0;
    for (size_t i = 0; i < big.files().size(); ++i) {
        const std::string name(big.files()[i].name);
        struct stat info;
        ASSERT_EQ(::lstat(tree.path("big/" + name).c_str(), &info), 0);
        const uint64_t disk = uint64_t(info.st_blocks) * 512;
        diskTotal += disk;
        PickResult block;
        block.kind = PickKind::Block;
        block.room = &big;
        block.index = int(i);
        EXPECT_EQ(describePick(block, tree.root(), nullptr, SizeMeasure::DiskUsage),
                  name + "  file  " + humanSize(disk) + " on disk");
        if (name == "five") {
            EXPECT_LT(big.shownBlockSize(i, true, SizeMeasure::DiskUsage), blockOf[2]);
        }
    }
    EXPECT_EQ(describePick(opening, tree.root(), nullptr, SizeMeasure::DiskUsage),
              "big/  folder  " + humanSize(diskTotal) + " on disk in 3 files here, 0 folders");
}

}  // namespace
