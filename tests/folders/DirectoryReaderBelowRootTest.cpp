// Folder listing below the root: every folder is reached from the root's
// descriptor and never through a link, whether the kernel resolves the path
// (openat2) or the reader walks it name by name. Folders swapped for links
// after their parent was listed, one at a time and while rooms are being
// built, must never show what lies outside the root; paths past the
// system's limit list; a tight descriptor limit is enough.
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "folders/DirectoryReader.h"
#include "gl/GlState.h"
#include "render/Scene.h"
#include "support/TempTree.h"
#include "support/ViewerProcess.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

std::set<std::string> listedNames(const DirEntryArray& entries) {
    std::set<std::string> out;
    for (const DirEntry& e : entries) out.insert(std::string(e.name));
    return out;
}

// Both ways of walking must hold to the same rules.
class BelowRootTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        root = tree.mkdir("root");
        outside = tree.mkdir("outside");
        tree.file("outside/secret", 1);
        tree.mkdir("outside/b");
        tree.mkdir("outside/b/c");
        tree.file("outside/b/c/secret", 1);
    }
    std::unique_ptr<DirectoryReader> reader() {
        auto made = std::make_unique<DirectoryReader>(root);
        made->setPortableWalk(GetParam());
        return made;
    }
    // Swaps the folder at `relative` for a link to `target`.
    void swapForLink(const std::string& relative, const std::string& target) {
        ASSERT_EQ(::rename(tree.path(relative).c_str(), tree.path(relative + ".moved").c_str()), 0);
        tree.symlink(target, relative);
    }

    TempTree tree;
    std::string root, outside;
};

}  // namespace

TEST_P(BelowRootTest, FoldersSwappedForLinksAfterTheirParentWasListedListNothing) {
    tree.mkdir("root/a");
    tree.mkdir("root/a/b");
    tree.mkdir("root/a/b/c");
    tree.file("root/a/b/c/inside", 1);
    for (const char* name : {"toOutside", "toSlash", "relative", "toAncestor"}) {
        tree.mkdir(std::string("root/") + name);
        tree.file(std::string("root/") + name + "/inside", 1);
    }
    std::unique_ptr<DirectoryReader> r = reader();
    DirEntryArray files, folders;
    ASSERT_TRUE(r->listFolder(root.c_str(), files, folders));
    ASSERT_EQ(folders.size(), 5u);
    ASSERT_TRUE(r->listFolder((root + "a/b/c/").c_str(), files, folders));
    EXPECT_EQ(listedNames(files), std::set<std::string>{"inside"});

    // Between the parent's listing and the child's: the folder itself, and
    // a folder on the way down, become links.
    swapForLink("root/toOutside", outside);
    swapForLink("root/toSlash", "/");
    swapForLink("root/relative", "../outside");
    swapForLink("root/toAncestor", "..");
    swapForLink("root/a", outside);  // root/a/b/c/ now leads to outside/b/c/
    for (const std::string& path : {root + "toOutside/", root + "toSlash/", root + "relative/", root + "toAncestor/",
                                    root + "a/b/c/", root + "a/b/", root + "a/"}) {
        DirEntryArray before{DirEntry{"untouched", 7}};
        DirEntryArray foldersBefore{DirEntry{"untouched", 7}};
        EXPECT_FALSE(r->listFolder(path.c_str(), before, foldersBefore)) << path;
        EXPECT_EQ(listedNames(before), std::set<std::string>{"untouched"}) << path;
        EXPECT_EQ(listedNames(foldersBefore), std::set<std::string>{"untouched"}) << path;
    }
    // The links themselves still stand in the root as files.
    ASSERT_TRUE(r->listFolder(root.c_str(), files, folders));
    EXPECT_EQ(listedNames(folders), (std::set<std::string>{"toOutside.moved", "toSlash.moved", "relative.moved",
                                                           "toAncestor.moved", "a.moved"}));
    EXPECT_EQ(listedNames(files), (std::set<std::string>{"toOutside", "toSlash", "relative", "toAncestor", "a"}));
}

TEST_P(BelowRootTest, DotDotNeverLeadsOutOfTheRoot) {
    tree.mkdir("root/a");
    std::unique_ptr<DirectoryReader> r = reader();
    DirEntryArray files, folders;
    EXPECT_FALSE(r->listFolder((root + "a/../../outside/").c_str(), files, folders));
    EXPECT_FALSE(r->listFolder((root + "../outside/").c_str(), files, folders));
    EXPECT_TRUE(files.empty());
}

TEST_P(BelowRootTest, ARootGivenAsALinkIsOpenedAsAsked) {
    tree.mkdir("root/sub");
    tree.file("root/sub/f", 1);
    tree.symlink(root, "linkToRoot");
    DirectoryReader r(tree.path("linkToRoot/"));
    r.setPortableWalk(GetParam());
    DirEntryArray files, folders;
    ASSERT_TRUE(r.listFolder(tree.path("linkToRoot/").c_str(), files, folders));
    EXPECT_EQ(listedNames(folders), std::set<std::string>{"sub"});
    ASSERT_TRUE(r.listFolder(tree.path("linkToRoot/sub/").c_str(), files, folders));
    EXPECT_EQ(listedNames(files), std::set<std::string>{"f"});
}

TEST_P(BelowRootTest, FoldersPastThePathLimitList) {
    const int kLevels = 40;  // past twice the limit: more than two kernel-resolved pieces
    const std::string name(250, 'p');
    const std::string path =
        tree.deepChain("root", name, kLevels, [](int level) { return "f" + std::to_string(level); });
    ASSERT_GT(path.size(), size_t(2 * PATH_MAX));

    std::unique_ptr<DirectoryReader> r = reader();
    std::string at = root;
    for (int level = 0; level < kLevels; ++level) {
        DirEntryArray files, folders;
        ASSERT_TRUE(r->listFolder(at.c_str(), files, folders)) << "level " << level;
        EXPECT_EQ(listedNames(files), std::set<std::string>{"f" + std::to_string(level)});
        EXPECT_EQ(listedNames(folders), std::set<std::string>{name});
        at += name + "/";
    }
    DirEntryArray files, folders;
    ASSERT_TRUE(r->listFolder(path.c_str(), files, folders));
    EXPECT_TRUE(files.empty());
    removeDeepTree(root);
}

// A chain of folders `levels` deep below root, each named `name` and
// holding a file "f"; made from folder descriptors, so it may go past the
// system's path limit. The path of the deepest folder.
std::string makeChain(const std::string& root, const std::string& name, int levels) {
    std::string path = root;
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < levels && fd >= 0; ++level) {
        ::mkdirat(fd, name.c_str(), 0755);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        if (fd >= 0) ::close(::openat(fd, "f", O_CREAT | O_WRONLY, 0644));
        path += name + "/";
    }
    if (fd >= 0) ::close(fd);
    return path;
}

// The world keeps every path and recurses once per level, so the depth and
// the length of a path below the root have a bound: 2048 levels, 32 KiB.
TEST_P(BelowRootTest, FoldersPastTheDepthOrLengthBoundListNothing) {
    std::unique_ptr<DirectoryReader> r = reader();
    makeChain(root, "d", 2050);
    std::string path;
    for (const int level : {1, 2047, 2048, 2049, 2050}) {
        path = root;
        for (int i = 0; i < level; ++i) path += "d/";
        DirEntryArray files, folders;
        const bool listed = r->listFolder(path.c_str(), files, folders);
        EXPECT_EQ(listed, level <= 2048) << level;
        if (listed) {
            EXPECT_EQ(listedNames(files), std::set<std::string>{"f"}) << level;
        }
    }
    removeDeepTree(root + "d");

    const std::string name(255, 'n');
    makeChain(root, name, 140);
    path = root;
    for (int level = 1; level <= 140; ++level) {
        path += name + "/";
        DirEntryArray files, folders;
        EXPECT_EQ(r->listFolder(path.c_str(), files, folders), path.size() <= 32768) << level;
    }
    removeDeepTree(root + name);
}

// Only the root's descriptor stays open between listings, so a process
// held to 20 descriptors lists a deep tree as well as any other.
TEST_P(BelowRootTest, TwentyDescriptorsAreEnoughForADeepTree) {
    std::string relative;
    for (int level = 0; level < 60; ++level) {
        relative += "d/";
        tree.mkdir("root/" + relative);
        tree.file("root/" + relative + "f", 1);
    }
    const bool portable = GetParam();
    const std::string rootPath = root;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit limit{20, 20};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(77);
        DirectoryReader r(rootPath);
        r.setPortableWalk(portable);
        std::string at = rootPath;
        // Twice over, so that anything left open would pile up past 20.
        for (int round = 0; round < 2; ++round) {
            at = rootPath;
            for (int level = 0; level < 60; ++level) {
                at += "d/";
                DirEntryArray files, folders;
                if (!r.listFolder(at.c_str(), files, folders)) ::_exit(10);
                if (files.size() != 1) ::_exit(11);
            }
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot lower the descriptor limit";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Rooms built while another thread keeps swapping each subfolder with a
// link to a folder outside the root (an atomic exchange, so at every moment
// the name is either the real folder or the link): a room shows the real
// folder or nothing, never the outside.
TEST_P(BelowRootTest, RoomsBuiltWhileFoldersAreSwappedForLinksNeverShowTheOutside) {
    const int kFolders = 300;
    for (int i = 0; i < kFolders; ++i) {
        const std::string n = std::to_string(i);
        tree.mkdir("root/d" + n);
        tree.file("root/d" + n + "/inside", 1);
        tree.symlink(outside, "link" + n);
    }
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    const std::string base = tree.root();
    std::thread swapper([&] {
        while (!stop.load()) {
            for (int i = 0; i < kFolders && !stop.load(); ++i) {
                const std::string n = std::to_string(i);
                if (::renameat2(AT_FDCWD, (base + "root/d" + n).c_str(), AT_FDCWD, (base + "link" + n).c_str(),
                                RENAME_EXCHANGE) == 0)
                    ++swaps;
            }
        }
    });

    const float colours[] = {0, 0, 0.7f, 0, 0.7f, 0.7f, 1, 1, 1};
    RoomTree rooms;
    GlState noContext;  // the scene draws nothing here: a cache of no context will do
    Scene scene(noContext, rooms, colours, 3, SurfaceStyle{1, 1, 0}, SurfaceStyle{2, 2, 1});
    size_t shownInside = 0;
    size_t shownOutside = 0;
    const int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        std::unique_ptr<DirectoryReader> r = reader();
        Room* top = scene.rooms().registerRoom(std::make_unique<Room>(root, *r, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
        for (Portal& portal : top->portals()) {
            scene.rooms().buildChild(portal, *r);
            if (!portal.childRoom()) continue;
            const std::set<std::string> shown = listedNames(portal.childRoom()->files());
            shownInside += shown.count("inside");
            shownOutside += shown.count("secret") + portal.childRoom()->portals().size();
        }
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(shownOutside, 0u);
    EXPECT_GT(shownInside, 0u);  // the real folders were listed when they stood
    EXPECT_GT(swaps.load(), 0);
    // Put every real folder back under its own name for the clean-up.
    for (int i = 0; i < kFolders; ++i) {
        const std::string n = std::to_string(i);
        struct stat info;
        if (::lstat((base + "root/d" + n).c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            ::renameat2(AT_FDCWD, (base + "root/d" + n).c_str(), AT_FDCWD, (base + "link" + n).c_str(),
                        RENAME_EXCHANGE);
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, BelowRootTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& walk) {
                             return walk.param ? std::string("NameByName") : std::string("KernelResolved");
                         });
