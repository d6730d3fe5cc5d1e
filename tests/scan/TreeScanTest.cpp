// The background scan against the system's own tools on fixture trees:
// total apparent bytes against `du --apparent-size -s -B1`, disk usage
// against `du -s -B1` (a sparse file of 1 GiB included), entries against
// `find | wc -l`, with links, hard links, a FIFO, a file past 4 GiB, an
// unreadable folder and folders that vanish or turn into links while the
// scan runs; stopping it part-way; the workers' priority following the
// pace; and rooms built from its index against rooms built by reading.
#include "scan/TreeScan.h"

#include "scan/IndexSearch.h"
#include "scan/NamePattern.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "folders/DirectoryReader.h"
#include "folders/FolderRead.h"
#include "gl/GlState.h"
#include "render/Scene.h"
#include "render/SceneColours.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/TempTree.h"
#include "support/ViewerProcess.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// What du says the folder holds: apparent bytes, hard links once.
uint64_t duBytes(const std::string& folder) {
    return std::stoull(commandOutput("du -s --apparent-size -B1 " + quoted(folder) + " 2>/dev/null"));
}

// What du says the folder occupies on disk: allocated blocks, hard links once.
uint64_t duDiskBytes(const std::string& folder) {
    return std::stoull(commandOutput("du -s -B1 " + quoted(folder) + " 2>/dev/null"));
}

// The entry's own allocated bytes, links not followed.
uint64_t diskBytesOf(const std::string& path) {
    struct stat info;
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return uint64_t(info.st_blocks) * 512;
}

// A file of `bytes` real (non-zero) bytes, so every block of it is allocated.
void writeData(const std::string& path, size_t bytes) {
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'k');
}

// Entries find lists, the folder itself included.
uint64_t findCount(const std::string& folder) {
    return std::stoull(commandOutput("find " + quoted(folder) + " 2>/dev/null | wc -l"));
}

// Everything the totals say, in find's terms (the root counts as an entry).
uint64_t entriesOf(const FolderTotals& totals) { return 1 + totals.files + totals.folders; }

// root/ holds files of several sizes (one past 4 GiB, sparse), links to a
// file, to a folder outside, to nothing and to the root's parent, two hard
// links to one file in different folders, a FIFO, empty folders and a
// folder of many entries; outside/ holds what must never be counted.
struct MixedTree {
    TempTree tree;
    std::string root;
    std::string outside;
    MixedTree() {
        root = tree.mkdir("root");
        outside = tree.mkdir("outside");
        tree.file("outside/never", 999999);
        writeData(tree.path("root/a.txt"), 10);
        tree.file("root/big.bin", size_t(5000000000ull));
        tree.mkdir("root/sub");
        writeData(tree.path("root/sub/b"), 100);
        tree.mkdir("root/sub/deeper");
        tree.file("root/sub/deeper/c", 7);
        tree.mkdir("root/sub/deeper/empty");
        tree.mkdir("root/links");
        tree.symlink("../../outside", "root/links/toOutside");
        tree.symlink("../a.txt", "root/links/toFile");
        tree.symlink("nowhere", "root/links/dangling");
        tree.symlink("../..", "root/links/up");
        writeData(tree.path("root/hard1"), 12345);
        EXPECT_EQ(::link(tree.path("root/hard1").c_str(), tree.path("root/sub/hard2").c_str()), 0);
        EXPECT_EQ(::mkfifo(tree.path("root/fifo").c_str(), 0600), 0);
        tree.mkdir("root/many");
        tree.files("root/many", 40);
        tree.folders("root/many", 25);
        tree.mkdir("root/victim");
        tree.file("root/victim/inside", 4444);
        tree.mkdir("root/victim/below");
    }
};

FolderTotals rootTotals(const TreeScan& scan) {
    FolderTotals totals;
    EXPECT_TRUE(scan.index().totals(TreeIndex::kRootFolder, totals));
    return totals;
}

}  // namespace

TEST(TreeScanTest, TotalsMatchDuAndFindOnOneAndTwoThreads) {
    MixedTree fixture;
    const uint64_t du = duBytes(fixture.root);
    const uint64_t duDisk = duDiskBytes(fixture.root);
    const uint64_t found = findCount(fixture.root);
    ASSERT_GT(du, 5000000000ull);  // the tools themselves saw the tree
    ASSERT_GT(duDisk, 12345u);
    const uint64_t linkDisk = diskBytesOf(fixture.root + "hard1");
    for (int threads : {1, 2}) {
        TreeScan scan(fixture.root);
        ASSERT_TRUE(scan.run(threads));
        const FolderTotals totals = rootTotals(scan);
        EXPECT_EQ(totals.bytes, du) << threads << " threads";
        EXPECT_EQ(totals.diskBytes, duDisk) << threads << " threads";
        EXPECT_EQ(entriesOf(totals), found) << threads << " threads";
        EXPECT_EQ(totals.unreadable, 0u);
        // Every subfolder's totals agree with du on it too, but for the hard
        // link in sub/: the tree counts it once, in the root, which is read
        // first, while du on sub/ alone meets it there for the first time.
        for (const char* sub : {"sub/", "sub/deeper/", "links/", "many/"}) {
            FolderTotals below;
            ASSERT_TRUE(scan.index().totals(scan.index().folderAt(sub), below)) << sub;
            const bool linkedElsewhere = std::string(sub) == "sub/";
            EXPECT_EQ(below.bytes, duBytes(fixture.root + sub) - (linkedElsewhere ? 12345 : 0)) << sub;
            EXPECT_EQ(below.diskBytes, duDiskBytes(fixture.root + sub) - (linkedElsewhere ? linkDisk : 0)) << sub;
            EXPECT_EQ(entriesOf(below), findCount(fixture.root + sub)) << sub;
        }
        const ScanProgress progress = scan.progress();
        EXPECT_TRUE(progress.finished);
        EXPECT_EQ(progress.entries, scan.index().entryCount());
        EXPECT_EQ(progress.folders, scan.index().folderCount());
    }
}

// A sparse file of 1 GiB occupies next to nothing; a file of real bytes
// occupies at least its size; a file with two hard links, in two folders,
// occupies its blocks once in the folder above both.
TEST(TreeScanTest, DiskUsageCountsAllocatedBlocksAndHardLinksOnce) {
    const uint64_t gib = uint64_t(1) << 30;
    TempTree tree;
    const std::string root = tree.mkdir("root");
    tree.file("root/sparse", size_t(gib));  // made by truncation: a hole
    writeData(tree.path("root/data"), 64 << 10);
    tree.mkdir("root/a");
    tree.mkdir("root/b");
    writeData(tree.path("root/a/linked"), 100 << 10);
    ASSERT_EQ(::link(tree.path("root/a/linked").c_str(), tree.path("root/b/linked").c_str()), 0);
    const uint64_t linkDisk = diskBytesOf(tree.path("root/a/linked"));
    ASSERT_GE(linkDisk, uint64_t(100) << 10);

    TreeScan scan(root);
    ASSERT_TRUE(scan.run(2));
    const TreeIndex& index = scan.index();
    for (const IndexEntryView& entry : index.children(TreeIndex::kRootFolder)) {
        EXPECT_EQ(entry.diskBytes, diskBytesOf(root + entry.name)) << entry.name;
        if (entry.name == "sparse") {
            EXPECT_EQ(entry.size, gib);
            EXPECT_LT(entry.diskBytes, uint64_t(1) << 20);  // near nothing, whatever the file system's block
        }
        if (entry.name == "data") {
            EXPECT_GE(entry.diskBytes, uint64_t(64) << 10);
        }
    }
    const FolderTotals totals = rootTotals(scan);
    EXPECT_EQ(totals.diskBytes, duDiskBytes(root));
    EXPECT_EQ(totals.bytes, duBytes(root));
    EXPECT_EQ(totals.diskBytes, diskBytesOf(root) + diskBytesOf(root + "sparse") + diskBytesOf(root + "data") +
                                    diskBytesOf(root + "a") + diskBytesOf(root + "b") + linkDisk);
    EXPECT_GT(totals.bytes, gib);
    EXPECT_LT(totals.diskBytes, uint64_t(2) << 20);
    // Each hard link shows its own blocks where it stands; one of the two
    // folders counts them.
    FolderTotals a;
    FolderTotals b;
    ASSERT_TRUE(index.totals(index.folderAt("a/"), a));
    ASSERT_TRUE(index.totals(index.folderAt("b/"), b));
    EXPECT_EQ(a.diskBytes + b.diskBytes, diskBytesOf(root + "a") + diskBytesOf(root + "b") + linkDisk);
    for (const char* folder : {"a/", "b/"}) EXPECT_EQ(index.children(index.folderAt(folder))[0].diskBytes, linkDisk);
    // The viewer's own read gives the same sizes as the index.
    DirectoryReader reader(root);
    DirEntryArray files;
    DirEntryArray folders;
    ASSERT_TRUE(reader.listFolder(root.c_str(), files, folders));
    for (const DirEntry& file : files) EXPECT_EQ(file.diskBytes, diskBytesOf(root + std::string(file.name)));
}

TEST(TreeScanTest, LinksStandAsFilesAndNothingOutsideIsRead) {
    MixedTree fixture;
    TreeScan scan(fixture.root);
    ASSERT_TRUE(scan.run(2));
    EXPECT_EQ(scan.index().folderAt("links/toOutside/"), TreeIndex::kNoFolder);
    std::vector<IndexMatch> matches;
    std::string names;
    scan.index().matchEntries(NamePattern("never"), 1, 1000000, matches, names);
    EXPECT_TRUE(matches.empty());
    const std::vector<IndexEntryView> links = scan.index().children(scan.index().folderAt("links/"));
    ASSERT_EQ(links.size(), 4u);
    for (const IndexEntryView& link : links) {
        EXPECT_FALSE(link.folder) << link.name;
        struct stat info;
        ASSERT_EQ(::lstat((fixture.root + "links/" + link.name).c_str(), &info), 0);
        EXPECT_EQ(link.size, uint64_t(info.st_size)) << link.name;  // the link's own size
    }
}

TEST(TreeScanTest, AnUnreadableFolderCountsItsOwnSizeAndNothingBelow) {
    MixedTree fixture;
    fixture.tree.mkdir("root/locked");
    fixture.tree.file("root/locked/secret", 777777);
    ASSERT_EQ(::chmod(fixture.tree.path("root/locked").c_str(), 0), 0);
    const std::string root = fixture.root;
    // 0 when the scan agreed with du and find run with the same rights;
    // other codes say which check failed. Root reads everything, so the
    // check runs in a child bound by permission bits.
    const int code = runInChild([&root]() -> int {
        if (::geteuid() == 0 && !dropFilePermissionOverride()) return 77;
        if (::access((root + "locked/").c_str(), R_OK) == 0) return 78;
        TreeScan scan(root);
        if (!scan.run(2)) return 10;
        FolderTotals totals;
        if (!scan.index().totals(TreeIndex::kRootFolder, totals)) return 11;
        if (totals.unreadable != 1) return 12;
        if (scan.index().state(scan.index().folderAt("locked/")) != TreeIndex::FolderState::Unreadable) return 13;
        if (totals.bytes != duBytes(root)) return 14;
        if (entriesOf(totals) != findCount(root)) return 15;
        if (totals.diskBytes != duDiskBytes(root)) return 16;
        return 0;
    });
    if (code == 77) GTEST_SKIP() << "cannot give up the right to read every folder";
    ASSERT_NE(code, 78) << "the locked folder stayed readable";
    EXPECT_EQ(code, 0);
}

// A root that may not be searched is still a folder with a size of its
// own, as du counts it, and the one unreadable folder.
TEST(TreeScanTest, ARootWithoutSearchPermissionCountsItsOwnSize) {
    TempTree tree;
    const std::string root = tree.mkdir("root");
    tree.file("root/hidden", 1000);
    ASSERT_EQ(::chmod(root.c_str(), 0600), 0);
    const int code = runInChild([&root]() -> int {
        if (::geteuid() == 0 && !dropFilePermissionOverride()) return 77;
        if (::access(root.c_str(), X_OK) == 0) return 78;
        TreeScan scan(root);
        if (!scan.run(2)) return 10;
        FolderTotals totals;
        if (!scan.index().totals(TreeIndex::kRootFolder, totals)) return 11;
        if (totals.unreadable != 1) return 12;
        struct stat info;
        if (::lstat(root.c_str(), &info) != 0 || totals.bytes != uint64_t(info.st_size)) return 13;
        if (totals.bytes == 0 || totals.bytes != duBytes(root)) return 14;
        return 0;
    });
    ::chmod(root.c_str(), 0700);
    if (code == 77) GTEST_SKIP() << "cannot give up the right to search every folder";
    ASSERT_NE(code, 78) << "the root stayed searchable";
    EXPECT_EQ(code, 0);
}

// One file linked into twenty folders is credited to the first of them by
// path, not to whichever a worker read first.
TEST(TreeScanTest, AHardLinkIsCreditedToItsFirstPath) {
    TempTree tree;
    const std::string root = tree.mkdir("root");
    tree.file("root/original", 4321);
    for (int i = 0; i < 20; ++i) {
        const std::string folder = tree.mkdir("root/f" + std::string(i < 10 ? "0" : "") + std::to_string(i));
        ASSERT_EQ(::link(tree.path("root/original").c_str(), (folder + "link").c_str()), 0);
    }
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        TreeScan scan(root);
        ASSERT_TRUE(scan.run(threads));
        FolderTotals totals;
        ASSERT_TRUE(scan.index().totals(scan.index().folderAt("f00/"), totals));
        EXPECT_GT(totals.bytes, 4321u);
        for (int i = 1; i < 20; ++i) {
            const std::string folder = "f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "/";
            ASSERT_TRUE(scan.index().totals(scan.index().folderAt(folder), totals));
            EXPECT_LT(totals.bytes, 4321u) << folder;
        }
        ASSERT_TRUE(scan.index().totals(TreeIndex::kRootFolder, totals));
        EXPECT_EQ(totals.bytes, duBytes(root));
    }
}

TEST(TreeScanTest, FoldersThatVanishOrTurnIntoLinksDuringTheScanAreSkipped) {
    struct Case {
        const char* name;
        bool replaceWithLink;  // else removed
    };
    for (const Case& c : {Case{"removed", false}, Case{"linked", true}}) {
        MixedTree fixture;
        const std::string victim = fixture.root + "victim";
        const std::string outside = fixture.outside;
        std::atomic<int> changed{0};
        TreeScan scan(fixture.root);
        // Right before the scan opens the folder its parent listed.
        scan.setBeforeFolder([&](const std::string& relative) {
            if (relative != "victim/") return;
            std::filesystem::remove_all(victim);
            if (c.replaceWithLink) std::filesystem::create_directory_symlink(outside, victim);
            ++changed;
        });
        ASSERT_TRUE(scan.run(2)) << c.name;
        ASSERT_EQ(changed, 1) << c.name;
        EXPECT_EQ(scan.index().state(scan.index().folderAt("victim/")), TreeIndex::FolderState::Vanished) << c.name;
        const FolderTotals totals = rootTotals(scan);
        EXPECT_EQ(totals.unreadable, 0u) << c.name;
        // What du and find see now, less the link that took the folder's place.
        uint64_t linkBytes = 0;
        uint64_t linkDisk = 0;
        uint64_t linkEntries = 0;
        struct stat info;
        if (::lstat(victim.c_str(), &info) == 0) {
            linkBytes = uint64_t(info.st_size);
            linkDisk = uint64_t(info.st_blocks) * 512;
            linkEntries = 1;
        }
        EXPECT_EQ(totals.bytes, duBytes(fixture.root) - linkBytes) << c.name;
        EXPECT_EQ(totals.diskBytes, duDiskBytes(fixture.root) - linkDisk) << c.name;
        EXPECT_EQ(entriesOf(totals), findCount(fixture.root) - linkEntries) << c.name;
        EXPECT_LT(totals.bytes - 5000000000ull, 999999u) << c.name;  // outside's file never counted
    }
}

TEST(TreeScanTest, AStopPartWayEndsTheWorkersAndLeavesNoTotals) {
    TempTree tree;
    const std::string root = tree.mkdir("root");
    for (int i = 0; i < 30; ++i) {
        tree.mkdir("root/d" + std::to_string(i));
        tree.folders("root/d" + std::to_string(i), 5);
    }
    TreeScan scan(root);
    std::atomic<int> opened{0};
    // The stop comes from inside the scan, at a known point of it.
    scan.setBeforeFolder([&](const std::string&) {
        if (++opened == 10) scan.requestStop();
    });
    ASSERT_TRUE(scan.start(2));
    scan.stop();  // returns once the workers have ended
    EXPECT_FALSE(scan.progress().finished);
    EXPECT_FALSE(scan.index().finished());
    EXPECT_LT(scan.progress().folders, 1u + 30u + 150u);
    FolderTotals totals;
    EXPECT_FALSE(scan.index().totals(TreeIndex::kRootFolder, totals));
}

// An index bounded below the tree's size: the scan stops taking folders
// once a listing does not fit, finishes with what it read (totals of
// exactly that), and counts every folder left as a failure for lack of
// memory; the index stays within its bound. One and two workers alike.
TEST(TreeScanTest, AnIndexPastItsMemoryBoundStopsTheScanWithTotalsOfWhatWasRead) {
    TempTree tree;
    const std::string root = tree.mkdir("root");
    const int kFolders = 40, kFiles = 100;
    for (int i = 0; i < kFolders; ++i) {
        const std::string folder = "root/d" + std::to_string(i);
        tree.mkdir(folder);
        for (int f = 0; f < kFiles; ++f) tree.file(folder + "/file-with-a-longer-name-" + std::to_string(f), 3);
    }
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        TreeScan scan(root);
        const size_t bound = 96 * 1024;  // about a third of the whole index
        scan.index().setMemoryLimit(bound);
        ASSERT_TRUE(scan.run(threads));
        const ScanProgress progress = scan.progress();
        EXPECT_TRUE(progress.finished);
        EXPECT_TRUE(progress.memoryShort);
        EXPECT_TRUE(scan.index().memoryShort());
        EXPECT_LE(scan.index().memoryBytes(), bound);

        // Folders read and left: the left ones are unreadable and counted
        // once each as failures for lack of memory.
        uint64_t listed = 0, left = 0, files = 0;
        uint64_t ownBytes = scan.index().ownSize(TreeIndex::kRootFolder);
        for (uint32_t id = 1; id < scan.index().folderCount(); ++id) {
            ownBytes += scan.index().ownSize(id);
            if (scan.index().state(id) == TreeIndex::FolderState::Listed) {
                ++listed;
                files += scan.index().children(id).size();
            } else {
                EXPECT_EQ(scan.index().state(id), TreeIndex::FolderState::Unreadable) << id;
                ++left;
            }
        }
        EXPECT_GT(listed, 0u);
        EXPECT_GT(left, 0u);
        EXPECT_EQ(listed + left, uint64_t(kFolders));
        const std::vector<TreeScan::ReadFailures> failures = scan.readFailures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].error, ENOMEM);
        EXPECT_EQ(failures[0].folders, left);

        FolderTotals totals;
        ASSERT_TRUE(scan.index().totals(TreeIndex::kRootFolder, totals));
        EXPECT_EQ(totals.files, files);
        EXPECT_EQ(totals.unreadable, left);
        EXPECT_EQ(totals.bytes, ownBytes + 3 * files);
        EXPECT_EQ(progress.entries, uint64_t(kFolders) + files);
    }
}

// A stop asked for just as a worker opens a big folder ends the worker
// inside that folder: it is given up (still pending, none of its entries
// in the index) instead of read to its end.
TEST(TreeScanTest, AStopEndsAWorkerInsideABigFolder) {
    TempTree tree;
    const std::string root = tree.mkdir("root");
    tree.mkdir("root/big");
    tree.files("root/big", 4 * int(kEntriesPerStopCheck));
    TreeScan scan(root);
    scan.setBeforeFolder([&](const std::string& relative) {
        if (relative == "big/") scan.requestStop();
    });
    EXPECT_FALSE(scan.run(1));  // returns once its one worker has ended
    const uint32_t big = scan.index().folderAt("big");
    ASSERT_NE(big, TreeIndex::kNoFolder);  // the root was listed
    EXPECT_EQ(scan.index().state(big), TreeIndex::FolderState::Pending);
    EXPECT_EQ(scan.index().entryCount(), 1u);  // "big" itself only
    EXPECT_FALSE(scan.progress().finished);
}

TEST(TreeScanTest, RoomsFromTheIndexEqualRoomsFromReadingWithoutASecondRead) {
    MixedTree fixture;
    TreeScan scan(fixture.root);
    ASSERT_TRUE(scan.run(2));
    const TreeIndex* index = &scan.index();
    DirectoryReader plainReader(fixture.root);
    DirectoryReader indexedReader(fixture.root);
    indexedReader.setListingSource([index](const std::string& relative, DirEntryArray& files, DirEntryArray& folders) {
        const uint32_t folder = index->folderAt(relative);
        return folder != TreeIndex::kNoFolder && index->listing(folder, files, folders);
    });
    const SurfaceStyle roomStyle{11, 12, 0};
    const SurfaceStyle blockStyle{21, 22, 1};
    RoomTree rooms;
    GlState noContext;  // the scene draws nothing here: a cache of no context will do
    Scene scene(noContext, rooms, kSceneColours, kSceneColourCount, roomStyle, blockStyle);
    const Vector3 low(-1, -1, -1);
    const Vector3 high(1, 1, 1);

    std::vector<std::string> paths{fixture.root};
    for (const char* sub : {"sub/", "sub/deeper/", "sub/deeper/empty/", "links/", "many/", "many/d3/", "victim/"})
        paths.push_back(fixture.root + sub);
    std::vector<std::unique_ptr<Room>> readRooms;
    for (const std::string& path : paths) readRooms.push_back(std::make_unique<Room>(path, plainReader, low, high));
    // Changes on disk after the scan show only in rooms that read again.
    std::filesystem::remove(fixture.root + "a.txt");
    std::filesystem::remove_all(fixture.root + "many");
    const size_t readBefore = indexedReader.foldersListed();
    for (size_t i = 0; i < paths.size(); ++i) {
        const Room fromIndex(paths[i], indexedReader, low, high);
        const Room& fromDisk = *readRooms[i];
        ASSERT_EQ(fromIndex.files().size(), fromDisk.files().size()) << paths[i];
        for (size_t f = 0; f < fromDisk.files().size(); ++f) {
            EXPECT_EQ(fromIndex.files()[f].name, fromDisk.files()[f].name) << paths[i];
            EXPECT_EQ(fromIndex.files()[f].size, fromDisk.files()[f].size) << paths[i];
            EXPECT_EQ(fromIndex.files()[f].diskBytes, fromDisk.files()[f].diskBytes) << paths[i];
            if (fromDisk.files()[f].name == "big.bin") {
                EXPECT_EQ(fromDisk.files()[f].size, 5000000000ull);
            }
            EXPECT_EQ(fromIndex.blocks()[f].position().x, fromDisk.blocks()[f].position().x);
        }
        ASSERT_EQ(fromIndex.portals().size(), fromDisk.portals().size()) << paths[i];
        for (size_t p = 0; p < fromDisk.portals().size(); ++p) {
            EXPECT_EQ(fromIndex.portals()[p].path(), fromDisk.portals()[p].path());
            EXPECT_EQ(fromIndex.portals()[p].nearCorner().x, fromDisk.portals()[p].nearCorner().x);
            EXPECT_EQ(fromIndex.portals()[p].farCorner().y, fromDisk.portals()[p].farCorner().y);
        }
        EXPECT_EQ(fromIndex.minCorner().z, fromDisk.minCorner().z) << paths[i];
    }
    EXPECT_EQ(indexedReader.foldersListed() - readBefore, paths.size());
    // A prefix listing (a path without its "/") is no whole folder: it reads.
    DirEntryArray files;
    DirEntryArray folders;
    ASSERT_TRUE(indexedReader.listFolder((fixture.root + "a").c_str(), files, folders));
    EXPECT_TRUE(files.empty());  // a.txt is gone from the disk
}

TEST(TreeScanTest, QuittingTheViewerWhileItScansEndsIt) {
    // The scan starts after the first frame and is still reading /usr when
    // the last frame is saved; the program must end, as any screenshot run.
    TempTree work;
    const std::string shot = work.path("shot.png");
    ViewerRun run = screenshotRun("/usr/", shot, 3, work.root(), sourceDir() + "/assets");
    const ViewerResult result = runViewer(run);
    EXPECT_TRUE(result.endedWith(0)) << result.describe();
    EXPECT_TRUE(isPngFile(shot));
}

// The workers' priority follows the pace between two folders: the lowest
// in the background; at a fair share, the priority of the thread that
// started the scan, which a worker cannot raise itself back to without a
// privilege, so another thread reads on. Each folder's reader says at
// which niceness it ran, as the kernel has it.
TEST(TreeScanTest, WorkersFollowThePaceFromTheirNextFolder) {
    const int starter = ::getpriority(PRIO_PROCESS, 0);
    if (starter >= 19) GTEST_SKIP() << "the test runs at the lowest priority already";
    TempTree tree;
    const std::string root = tree.mkdir("root");
    tree.folders("root", 9);
    TreeScan scan(root);
    struct Read {
        int niceness;
        pid_t thread;
    };
    std::vector<Read> reads;  // one worker: no lock needed
    scan.setBeforeFolder([&](const std::string&) {
        reads.push_back(Read{::getpriority(PRIO_PROCESS, 0), pid_t(::syscall(SYS_gettid))});
        if (reads.size() == 3) scan.setPace(ScanPace::Fair);
        if (reads.size() == 6) scan.setPace(ScanPace::Background);
    });
    ASSERT_EQ(scan.pace(), ScanPace::Background);
    ASSERT_TRUE(scan.start(1));
    ASSERT_TRUE(scan.waitUntilDone());
    ASSERT_EQ(reads.size(), 10u);
    const int expected[10] = {19, 19, 19, starter, starter, starter, 19, 19, 19, 19};
    for (size_t i = 0; i < reads.size(); ++i) EXPECT_EQ(reads[i].niceness, expected[i]) << "folder " << i;
    // The fair share came from a new thread; back in the background, that
    // thread lowered itself.
    EXPECT_NE(reads[3].thread, reads[2].thread);
    EXPECT_EQ(reads[6].thread, reads[5].thread);
    EXPECT_EQ(rootTotals(scan).folders, 9u);
}

// Pace changes back and forth over two workers, a stop in the middle of
// them: whatever the workers were doing, the stop ends them all and the
// coordinator too (no scan thread is left behind).
TEST(TreeScanTest, AStopWhilePaceChangesEndsEveryThread) {
    TempTree tree;
    const std::string root = tree.mkdir("root");
    for (int i = 0; i < 20; ++i) {
        tree.mkdir("root/d" + std::to_string(i));
        tree.folders("root/d" + std::to_string(i), 4);
    }
    TreeScan scan(root);
    std::atomic<int> opened{0};
    scan.setBeforeFolder([&](const std::string&) {
        const int n = ++opened;
        scan.setPace(n % 2 ? ScanPace::Fair : ScanPace::Background);
        if (n == 40) scan.requestStop();
    });
    ASSERT_TRUE(scan.start(2));
    scan.stop();
    EXPECT_FALSE(scan.progress().finished);
    EXPECT_FALSE(hasThreadNamed(::getpid(), "kelvane-scan"));
}

// What the frame thread does while the workers fill the index: looks
// folders up, lists them, asks for progress and runs a search that takes
// in what each round added. Every read sees whole folders only, and once
// the scan ends the search holds every match. (The thread-sanitizer stage
// runs this for races between the two sides.)
TEST(TreeScanTest, TheIndexIsReadWhileTheWorkersFillIt) {
    TempTree tree;
    const std::string root = tree.mkdir("root");
    for (int i = 0; i < 12; ++i) {
        const std::string folder = "root/d" + std::to_string(i);
        tree.mkdir(folder);
        tree.files(folder, 30);
        tree.folders(folder, 3);
        for (int j = 0; j < 3; ++j) tree.files(folder + "/d" + std::to_string(j), 5);
    }
    TreeScan scan(root);
    IndexSearch search(scan.index());
    search.setQuery("f1*");
    ASSERT_TRUE(scan.start(2));
    uint64_t lastFolders = 0;
    for (bool finished = false; !finished;) {
        const ScanProgress progress = scan.progress();
        finished = progress.finished;
        EXPECT_GE(progress.folders, lastFolders);
        lastFolders = progress.folders;
        search.update();
        const uint32_t folder = scan.index().folderAt("d3");
        DirEntryArray files;
        DirEntryArray folders;
        if (folder != TreeIndex::kNoFolder && scan.index().listing(folder, files, folders)) {
            EXPECT_EQ(files.size(), 30u);  // a listing is never half there
            EXPECT_EQ(folders.size(), 3u);
        }
        std::this_thread::yield();
    }
    scan.stop();
    search.update();
    search.waitUntilCaughtUp();
    // f1 and f10..f19 in each of the 12 folders, f1 in each of their 36.
    EXPECT_EQ(search.results()->entries.size(), 12u * 11u + 36u);
    EXPECT_EQ(rootTotals(scan).files, 12u * 30u + 36u * 5u);
}
