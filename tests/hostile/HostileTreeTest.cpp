// Folder trees that users really point the viewer at: links of every kind,
// FIFOs and sockets, system folders full of pseudo-files, folders that
// cannot be read or that vanish, odd names, paths past the system's limit,
// huge and deep folders. Each tree is shown by the real viewer (a child
// process with a time limit), which must exit normally; and the rooms built
// from it are checked against the rules: links, FIFOs and sockets are files,
// a folder that cannot be listed is an empty room.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "camera/Camera.h"
#include "folders/DirectoryReader.h"
#include "render/Scene.h"
#include "render/SceneColours.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/GlContext.h"
#include "support/TempTree.h"
#include "support/ViewerProcess.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

const SurfaceStyle kRoomStyle{11, 12, 0};
const SurfaceStyle kBlockStyle{21, 22, 1};

std::set<std::string> entryNames(const DirEntryArray& entries) {
    std::set<std::string> out;
    for (const DirEntry& e : entries) out.insert(std::string(e.name));
    return out;
}

std::set<std::string> portalPaths(const Room& room) {
    std::set<std::string> out;
    for (const Portal& p : room.portals()) out.insert(p.path());
    return out;
}

bool copyFile(const std::string& from, const std::string& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = in ? std::fopen(to.c_str(), "wb") : nullptr;
    char buf[4096];
    for (size_t n; out && (n = std::fread(buf, 1, sizeof buf, in)) > 0;) std::fwrite(buf, 1, n, out);
    if (in) std::fclose(in);
    return out && std::fclose(out) == 0;
}

// A Unix socket left bound in the tree; the descriptor is closed, the node stays.
void makeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// A tree with the working folder and a copy of our data files beside the
// folder under test, so a run as another user reads nothing outside it.
class HostileTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = tree.mkdir("root");
        work = tree.mkdir("work");
        data = tree.mkdir("data");
        for (const char* name : {"Font.txt", "Texture4.TGA", "FTexture.TGA"})
            ASSERT_TRUE(copyFile(sourceDir() + "/assets/" + name, data + name));
    }

    ViewerResult show(const std::string& folder, bool unprivileged = false) {
        ViewerRun run = screenshotRun(folder, tree.path("shot.png"), 3, work, data);
        run.unprivileged = unprivileged;
        ::unlink(tree.path("shot.png").c_str());
        return runViewer(run);
    }

    // Exit 0 with its picture saved, no hang, no sanitizer report.
    void expectShown(const std::string& folder, bool unprivileged = false) {
        const ViewerResult result = show(folder, unprivileged);
        EXPECT_TRUE(result.endedWith(0)) << folder << ": " << result.describe();
        EXPECT_TRUE(isPngFile(tree.path("shot.png"))) << folder;
    }

    std::unique_ptr<Room> room(const std::string& path) {
        return std::make_unique<Room>(path, reader, Vector3(-1, -1, -1), Vector3(1, 1, 1));
    }

    TempTree tree;
    std::string root, work, data;
    DirectoryReader reader;
    RoomTree rooms;
    Scene scene{hiddenGlState(), rooms, kSceneColours, kSceneColourCount, kRoomStyle, kBlockStyle};
};

}  // namespace

TEST_F(HostileTreeTest, LinksFifosAndSocketsAreFilesAndNoLinkIsFollowed) {
    tree.mkdir("root/real");
    tree.mkdir("root/real/inner");
    tree.file("root/real/a", 3);
    tree.symlink("..", "root/up");                 // the tree's parent
    tree.symlink(tree.path("root"), "root/back");  // the root itself
    tree.symlink("../..", "root/real/loop");       // an ancestor, from below
    tree.symlink("/", "root/slash");
    tree.symlink("chain2", "root/chain1");
    tree.symlink("chain3", "root/chain2");
    tree.symlink("real", "root/chain3");
    tree.symlink("self", "root/self");
    tree.symlink("nowhere", "root/dangling");
    tree.symlink("/proc/self", "root/proc");
    tree.symlink("/proc/self/status", "root/pseudo");  // a zero-size pseudo-file
    tree.symlink("/dev/zero", "root/zero");
    tree.symlink("/sys/kernel", "root/sys");
    ASSERT_EQ(::mkfifo(tree.path("root/fifo").c_str(), 0644), 0);
    makeSocket(tree.path("root/sock"));

    std::unique_ptr<Room> top = room(root);
    EXPECT_EQ(entryNames(top->files()),
              (std::set<std::string>{"up", "back", "slash", "chain1", "chain2", "chain3", "self", "dangling", "proc",
                                     "pseudo", "zero", "sys", "fifo", "sock"}));
    EXPECT_EQ(portalPaths(*top), std::set<std::string>{root + "real/"});
    std::unique_ptr<Room> real = room(root + "real/");
    EXPECT_EQ(entryNames(real->files()), (std::set<std::string>{"a", "loop"}));
    EXPECT_EQ(portalPaths(*real), std::set<std::string>{root + "real/inner/"});

    // Were "slash" or a loop followed, the first frame would list the whole
    // disk or never end; either shows as a hang.
    expectShown(root);
}

TEST_F(HostileTreeTest, SystemFoldersShowWithoutTheirPseudoFilesBeingOpened) {
    for (const char* folder : {"/proc/self/", "/dev/", "/sys/kernel/"}) expectShown(folder);
}

// Named in "Path.cfg" such a root is an empty room; named on the command
// line it is a usage error, said in one line, with exit code 2.
TEST_F(HostileTreeTest, RootsThatAreNoFoldersAreEmptyRoomsFromPathCfgAndErrorsOnTheCommandLine) {
    tree.file("root/plain", 5);
    ASSERT_EQ(::mkfifo(tree.path("root/fifo").c_str(), 0644), 0);  // never opened: no writer would come
    makeSocket(tree.path("root/sock"));
    tree.symlink(tree.path("root/fifo"), "root/to-fifo");
    tree.symlink("/dev/zero", "root/to-device");
    for (const char* name : {"plain", "fifo", "sock", "to-fifo", "to-device", "missing"}) {
        std::unique_ptr<Room> top = room(root + name + "/");
        EXPECT_TRUE(top->files().empty()) << name;
        EXPECT_TRUE(top->portals().empty()) << name;

        const ViewerResult named = show(root + name);
        EXPECT_TRUE(named.endedWith(2)) << name << ": " << named.describe();
        const std::string expected = std::string(name) == "missing"
                                         ? "kelvane: cannot open the folder " + root + name + ": No such file"
                                         : "kelvane: not a folder: " + root + name;
        EXPECT_NE(named.output.find(expected), std::string::npos) << name << ": " << named.output;
        EXPECT_FALSE(isPngFile(tree.path("shot.png"))) << name;

        std::FILE* cfg = std::fopen((work + "Path.cfg").c_str(), "wb");
        ASSERT_NE(cfg, nullptr);
        std::fprintf(cfg, "%s%s/\n", root.c_str(), name);
        std::fclose(cfg);
        expectShown("");  // the root from Path.cfg
        ::unlink((work + "Path.cfg").c_str());
    }
}

TEST_F(HostileTreeTest, UnreadableFoldersAreEmptyRooms) {
    tree.mkdir("root/open");
    tree.file("root/open/visible", 2);
    tree.mkdir("root/locked");
    tree.mkdir("root/locked/sub");
    tree.file("root/locked/secret", 2);
    tree.mkdir("root/listonly");  // names can be read, entries not reached
    tree.mkdir("root/listonly/sub");
    tree.file("root/listonly/seen", 2);
    tree.mkdir("root/searchonly");  // entries can be reached, names not read
    tree.mkdir("root/searchonly/hidden");
    tree.file("root/searchonly/hidden/deep", 2);
    // The working folder may be entered but not read, and "Path.cfg" in it
    // cannot be opened: the root is the working folder, an empty room.
    tree.file("work/Path.cfg", 0);
    ASSERT_EQ(::chmod(tree.path("root/locked").c_str(), 0), 0);
    ASSERT_EQ(::chmod(tree.path("root/listonly").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(tree.path("root/searchonly").c_str(), 0111), 0);
    ASSERT_EQ(::chmod(tree.path("work/Path.cfg").c_str(), 0), 0);

    // The rooms, built by a child bound by permission bits; each code names a failed check.
    const int code = runInChild([&] {
        if (!dropFilePermissionOverride()) return 77;
        std::unique_ptr<Room> top = room(root);
        if (top->portals().size() != 4) return 10;
        for (Portal& portal : top->portals()) scene.rooms().buildChild(portal, reader);
        for (const Portal& portal : top->portals()) {
            const Room& child = *portal.childRoom();
            const std::string path = portal.path();
            if (path == root + "open/" && entryNames(child.files()) != std::set<std::string>{"visible"}) return 11;
            if (path == root + "locked/" && (!child.files().empty() || !child.portals().empty())) return 12;
            if (path == root + "searchonly/" && (!child.files().empty() || !child.portals().empty())) return 13;
            if (path == root + "listonly/") {
                // Its names are listed; what lies below them cannot be reached.
                if (entryNames(child.files()) != std::set<std::string>{"seen"}) return 14;
                if (portalPaths(child) != std::set<std::string>{root + "listonly/sub/"}) return 15;
                Room sub(root + "listonly/sub/", reader, Vector3(0, 0, 0), Vector3(1, 1, 0));
                if (!sub.files().empty() || !sub.portals().empty()) return 16;
            }
        }
        return 0;
    });
    ASSERT_GE(code, 0) << "the child did not run or did not exit by itself";
    ASSERT_NE(code, 77) << "could not give up the file permission override";
    EXPECT_EQ(code, 0) << "failed check, see the codes above";

    expectShown(root, true);
    expectShown(root + "locked/", true);
    ASSERT_EQ(::chmod(work.c_str(), 0311), 0);  // entered, not read
    expectShown("", true);                      // no folder given: "Path.cfg" cannot be read
}

TEST_F(HostileTreeTest, OddNamesAreListedAndShownAsTheyAre) {
    const std::string longName(255, 'n');
    const std::vector<std::string> fileNames = {"line\nbreak", "\xff\xfe\xfd", "\xc3", "%s%n%n%s",
                                                "-",           "\r",           " ",    "...",
                                                "tab\tname",   "*?[",          "\\",   std::string(255, 'f')};
    for (const std::string& name : fileNames) tree.file("root/" + name, 1);
    const std::vector<std::string> folderNames = {"new\nline", "\x80\xbf", "%n", longName};
    for (const std::string& name : folderNames) {
        tree.mkdir("root/" + name);
        tree.file("root/" + name + "/inside", 1);
    }
    // Three names of the longest kind in a row.
    tree.mkdir("root/" + longName + "/" + std::string(255, 'm'));
    tree.file("root/" + longName + "/" + std::string(255, 'm') + "/" + std::string(255, 'x'), 1);

    std::unique_ptr<Room> top = room(root);
    EXPECT_EQ(entryNames(top->files()), std::set<std::string>(fileNames.begin(), fileNames.end()));
    std::set<std::string> expectedPaths;
    for (const std::string& name : folderNames) expectedPaths.insert(root + name + "/");
    EXPECT_EQ(portalPaths(*top), expectedPaths);
    for (const std::string& path : expectedPaths) {
        std::unique_ptr<Room> child = room(path);
        EXPECT_TRUE(entryNames(child->files()).count("inside")) << path;
    }
    std::unique_ptr<Room> deepest = room(root + longName + "/" + std::string(255, 'm') + "/");
    EXPECT_EQ(entryNames(deepest->files()), std::set<std::string>{std::string(255, 'x')});

    expectShown(root);
    // An odd name as the root itself.
    const std::string oddRoot = tree.mkdir("odd\n\xff%n%s root");
    tree.file("odd\n\xff%n%s root/f", 1);
    expectShown(oddRoot);
}

TEST_F(HostileTreeTest, PathsLongerThanTheSystemLimitList) {
    const std::string name(250, 'p');
    const std::string path = tree.deepChain("root", name, 20, [](int) { return std::string("f"); });
    ASSERT_GT(path.size(), size_t(PATH_MAX));

    // Reached from the root's descriptor, the deep folders list like any
    // other; the deepest holds nothing.
    DirectoryReader fromRoot(root);
    std::string shorter = root;
    while (shorter.size() + name.size() + 1 < size_t(PATH_MAX) - 1) shorter += name + "/";
    for (const std::string& at : {shorter, shorter + name + "/", shorter + name + "/" + name + "/"}) {
        std::unique_ptr<Room> listed = std::make_unique<Room>(at, fromRoot, Vector3(-1, -1, -1), Vector3(1, 1, 1));
        EXPECT_EQ(entryNames(listed->files()), std::set<std::string>{"f"}) << at.size();
        EXPECT_EQ(listed->portals().size(), 1u) << at.size();
    }
    std::unique_ptr<Room> deepest = std::make_unique<Room>(path, fromRoot, Vector3(-1, -1, -1), Vector3(1, 1, 1));
    EXPECT_TRUE(deepest->files().empty());
    EXPECT_TRUE(deepest->portals().empty());

    expectShown(root);
    removeDeepTree(root);  // the fixture's own removal works with whole paths
}

TEST_F(HostileTreeTest, AHundredThousandFilesInOneFolder) {
    tree.mkdir("root/many");
    const int dir = ::open(tree.path("root/many").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    const int count = 100000;
    for (int i = 0; i < count; ++i) {
        const int file = ::openat(dir, ("f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(file, 0) << i;
        ::close(file);
    }
    ::close(dir);

    std::unique_ptr<Room> many = room(root + "many/");
    EXPECT_EQ(many->files().size(), size_t(count));
    EXPECT_EQ(many->blocks().size(), size_t(count));
    expectShown(root);
    removeDeepTree(tree.path("root/many"));  // faster than the fixture's walk
}

// Trees shown on the test's own hidden context, for what a child process
// cannot stage: folders that change between listing and building.
class HostileTreeGlTest : public GlTest {
protected:
    // The root room as start-up makes it: listed, registered, the start room.
    // Draws the way that reads the whole tree in the first frame, so every
    // folder of the hostile tree is read at once.
    Room* buildRoot() {
        scene.setDrawAll(true);
        Room* top = scene.rooms().registerRoom(
            std::make_unique<Room>(tree.root(), reader, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
        scene.rooms().setStartRoom(top);
        return top;
    }
    size_t roomCount() const {
        size_t count = 0;
        for (const Room* r = scene.rooms().firstRoom(); r; r = r->nextRoom()) ++count;
        return count;
    }

    TempTree tree;
    DirectoryReader reader;
    RoomTree rooms;
    Scene scene{hiddenGlState(), rooms, kSceneColours, kSceneColourCount, kRoomStyle, kBlockStyle};
    Camera camera;
};

TEST_F(HostileTreeGlTest, FoldersGoneOrReplacedAfterTheListingBecomeEmptyRooms) {
    for (const char* name : {"gone", "now-fifo", "now-file", "stays"}) {
        tree.mkdir(name);
        tree.file(std::string(name) + "/inside", 1);
        tree.mkdir(std::string(name) + "/sub");
    }
    Room* top = buildRoot();
    ASSERT_EQ(top->portals().size(), 4u);

    // Between the parent's listing and the first frame that builds the rooms.
    removeDeepTree(tree.path("gone"));
    removeDeepTree(tree.path("now-fifo"));
    ASSERT_EQ(::mkfifo(tree.path("now-fifo").c_str(), 0644), 0);
    removeDeepTree(tree.path("now-file"));
    tree.file("now-file", 10);

    scene.drawFrame(camera, reader);
    for (const Portal& portal : top->portals()) {
        ASSERT_TRUE(portal.hasChildRoom()) << portal.path();
        const Room& child = *portal.childRoom();
        if (portal.path() == tree.path("stays/")) {
            EXPECT_EQ(entryNames(child.files()), std::set<std::string>{"inside"});
            EXPECT_EQ(child.portals().size(), 1u);
        } else {
            EXPECT_TRUE(child.files().empty()) << portal.path();
            EXPECT_TRUE(child.portals().empty()) << portal.path();
        }
    }
    EXPECT_EQ(roomCount(), 6u);  // the root, four children, and "stays/sub"
}

TEST_F(HostileTreeGlTest, FourHundredNestedFoldersAreAllBuiltInTheFirstFrame) {
    std::string relative;
    const int depth = 400;
    for (int level = 0; level < depth; ++level) {
        relative += "d/";
        tree.mkdir(relative);
        tree.file(relative + "f", 1);
    }
    buildRoot();
    scene.drawFrame(camera, reader);
    EXPECT_EQ(roomCount(), size_t(depth + 1));
    EXPECT_EQ(std::string(scene.rooms().firstRoom()->path()), tree.root() + relative);
    EXPECT_EQ(scene.rooms().firstRoom()->files().size(), 1u);

    // And by the real viewer.
    const std::string shot = tree.path("shot.png");
    ViewerRun run = screenshotRun(tree.root(), shot, 3, tree.root() + "d/", sourceDir() + "/assets");
    const ViewerResult result = runViewer(run);
    EXPECT_TRUE(result.endedWith(0)) << result.describe();
    EXPECT_TRUE(isPngFile(shot));
}
