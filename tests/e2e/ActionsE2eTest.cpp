// End-to-end: the action keys and the folder watch on a real tree, with
// real keys, in a private desktop (HOME, XDG folders, no session bus) so
// nothing reaches a real trash. The viewer runs with its trace on
// (KELVANE_TRACE_ROOM): it prints "scan: totals" once the index has its
// totals, "action: LINE" for every line the action keys show, and after a
// room is read again "totals: ./FOLDER/ BYTES" for its folder and every
// folder above it, so the test reads what the program shows.
#include <X11/keysym.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/E2eHarness.h"

namespace {

const uint64_t kBigBytes = 100ull * 1024 * 1024;

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

class ActionsE2eTest : public KelvaneE2eTest {
protected:
    // world/a/sub/ holds the file the view starts looking at (the size
    // layout covers a room's floor with its only file's block, under the
    // crosshair of the --goto pose); world/a/ a small file beside it.
    Window launchOn(const std::string& subfolder) {
        makeFolder("home");
        std::vector<std::pair<std::string, std::string>> environment = {
            {"KELVANE_TRACE_ROOM", "1"},
            {"HOME", folder() + "home"},
            {"XDG_DATA_HOME", folder() + "home/data"},
            {"XDG_CONFIG_HOME", folder() + "home/config"},
            {"XDG_RUNTIME_DIR", folder() + "home"},
            {"DBUS_SESSION_BUS_ADDRESS", ""},
            {"GIO_USE_VFS", "local"},
        };
        launch({"--size-layout", "--goto", subfolder, folder() + "world/"}, environment);
        const Window window = x_.waitForWindow("Kelvane", kShowTimeoutMs);
        EXPECT_NE(window, 0u) << "no window; stderr: " << app_.standardError();
        if (window) x_.focus(window);
        return window;
    }

    bool printed(const std::string& line) {
        return waitUntil([&] { return app_.standardOutput().find(line) != std::string::npos; }, kShowTimeoutMs, 20);
    }

    // The last "totals: FOLDER BYTES" line printed for each folder.
    std::map<std::string, uint64_t> lastTotals() const {
        std::map<std::string, uint64_t> totals;
        std::istringstream out(app_.standardOutput());
        std::string line;
        while (std::getline(out, line)) {
            if (line.compare(0, 8, "totals: ") != 0) continue;
            const size_t space = line.rfind(' ');
            totals[line.substr(8, space - 8)] = std::stoull(line.substr(space + 1));
        }
        return totals;
    }

    size_t countOf(const std::string& text) const {
        const std::string out = app_.standardOutput();
        size_t count = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++count;
        return count;
    }
};

}  // namespace

TEST_F(ActionsE2eTest, DeleteAndYMoveA100MegabyteFileToThePrivateTrashAndEveryTotalAboveDrops) {
    makeFolder("world");
    makeFolder("world/a");
    makeFolder("world/a/sub");
    makeFile("world/a/note.txt", "note");
    // Sparse: the size is what counts, not the blocks.
    makeFile("world/a/sub/big.bin");
    ASSERT_EQ(::truncate((folder() + "world/a/sub/big.bin").c_str(), off_t(kBigBytes)), 0);
    const Window window = launchOn("a/sub");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(printed("scan: totals")) << app_.standardOutput();

    // R reads the room again: the totals as they are before.
    x_.tapKey(XK_r);
    ASSERT_TRUE(printed("totals: ./ ")) << app_.standardOutput();
    const std::map<std::string, uint64_t> before = lastTotals();
    ASSERT_EQ(before.count("./a/sub/"), 1u);

    x_.tapKey(XK_Delete);
    ASSERT_TRUE(printed("action: Move big.bin (100.0 MiB apparent size) to the trash?")) << app_.standardOutput();
    EXPECT_TRUE(exists(folder() + "world/a/sub/big.bin"));  // nothing before the answer
    x_.tapKey(XK_y);
    ASSERT_TRUE(printed("action: Moved big.bin to the trash")) << app_.standardOutput();

    EXPECT_FALSE(exists(folder() + "world/a/sub/big.bin"));
    EXPECT_TRUE(exists(folder() + "home/data/Trash/files/big.bin"));
    std::ifstream info(folder() + "home/data/Trash/info/big.bin.trashinfo");
    std::stringstream text;
    text << info.rdbuf();
    EXPECT_NE(text.str().find("Path=" + folder() + "world/a/sub/big.bin"), std::string::npos) << text.str();

    const std::map<std::string, uint64_t> after = lastTotals();
    for (const char* above : {"./a/sub/", "./a/", "./"}) {
        SCOPED_TRACE(above);
        ASSERT_EQ(before.count(above), 1u);
        ASSERT_EQ(after.count(above), 1u);
        EXPECT_EQ(before.at(above) - after.at(above), kBigBytes);
    }
    // Its block is gone: the crosshair now meets the bare floor.
    x_.tapKey(XK_Delete);
    EXPECT_TRUE(printed("action: The crosshair points at no file or folder")) << app_.standardOutput();
    x_.closeWindow(window);
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0);
}

TEST_F(ActionsE2eTest, AFileCreatedFromOutsideShowsInItsBuiltRoomAndNIsANo) {
    makeFolder("world");
    makeFolder("world/a");
    makeFolder("world/a/sub");
    makeFile("world/a/note.txt", "note");
    const Window window = launchOn("a/sub");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(printed("scan: totals")) << app_.standardOutput();
    x_.tapKey(XK_Delete);
    ASSERT_TRUE(printed("action: The crosshair points at no file or folder")) << app_.standardOutput();

    makeFile("world/a/sub/new.bin", std::string(5000, 'x'));
    // The watch reads the room again: its total and the root's grow.
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::map<std::string, uint64_t> totals = lastTotals();
            return totals.count("./a/sub/") && totals.at("./a/sub/") >= 5000;
        },
        kShowTimeoutMs))
        << app_.standardOutput();
    x_.tapKey(XK_Delete);
    ASSERT_TRUE(printed("action: Move new.bin (")) << app_.standardOutput();
    x_.tapKey(XK_n);
    ASSERT_TRUE(printed("action: Nothing moved to the trash")) << app_.standardOutput();
    EXPECT_TRUE(exists(folder() + "world/a/sub/new.bin"));
    // N answered the question: it did not also turn the names on, nor quit.
    x_.tapKey(XK_Escape);
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0);
    EXPECT_EQ(countOf("action: Nothing moved"), 1u);
}

// A folder is an opening: trashed, its opening goes at once (the crosshair
// then meets the bare floor) and every total above drops by all it held;
// one moved in from outside gets an opening, and every total above grows
// by all it holds.
TEST_F(ActionsE2eTest, AFolderTrashedLosesItsOpeningAndOneMovedInGetsOneWithItsBytes) {
    makeFolder("world");
    makeFolder("world/a");
    makeFolder("world/a/big");
    makeFile("world/a/big/inside.bin");
    ASSERT_EQ(::truncate((folder() + "world/a/big/inside.bin").c_str(), off_t(kBigBytes)), 0);
    struct stat big;
    ASSERT_EQ(::lstat((folder() + "world/a/big").c_str(), &big), 0);
    // Made beside the tree and moved in whole, so the watch sees it at once.
    makeFolder("staging");
    makeFolder("staging/made");
    makeFile("staging/made/data.bin", std::string(5000, 'm'));
    struct stat made;
    ASSERT_EQ(::lstat((folder() + "staging/made").c_str(), &made), 0);

    const Window window = launchOn("a");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(printed("scan: totals")) << app_.standardOutput();
    x_.tapKey(XK_r);
    ASSERT_TRUE(printed("totals: ./ ")) << app_.standardOutput();
    const std::map<std::string, uint64_t> before = lastTotals();

    // a/ holds one opening, over its whole floor: under the crosshair.
    x_.tapKey(XK_Delete);
    ASSERT_TRUE(printed("action: Move the folder big/ (100.0 MiB apparent size in 1 files, 0 folders) to the trash?"))
        << app_.standardOutput();
    x_.tapKey(XK_y);
    ASSERT_TRUE(printed("action: Moved big/ to the trash")) << app_.standardOutput();
    EXPECT_TRUE(exists(folder() + "home/data/Trash/files/big/inside.bin"));
    std::map<std::string, uint64_t> after = lastTotals();
    for (const char* above : {"./a/", "./"}) {
        SCOPED_TRACE(above);
        ASSERT_EQ(before.count(above), 1u);
        ASSERT_EQ(after.count(above), 1u);
        EXPECT_EQ(before.at(above) - after.at(above), kBigBytes + uint64_t(big.st_size));
    }
    x_.tapKey(XK_Delete);
    ASSERT_TRUE(printed("action: The crosshair points at no file or folder")) << app_.standardOutput();

    ASSERT_EQ(std::rename((folder() + "staging/made").c_str(), (folder() + "world/a/made").c_str()), 0);
    const uint64_t grown = 5000 + uint64_t(made.st_size);
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::map<std::string, uint64_t> totals = lastTotals();
            return totals.count("./a/") && totals.at("./a/") == after.at("./a/") + grown;
        },
        kShowTimeoutMs))
        << app_.standardOutput();
    EXPECT_EQ(lastTotals().at("./"), after.at("./") + grown);
    // Its opening now covers the floor.
    x_.tapKey(XK_Delete);
    ASSERT_TRUE(printed("action: Move the folder made/ (")) << app_.standardOutput();
    x_.tapKey(XK_n);
    ASSERT_TRUE(printed("action: Nothing moved to the trash")) << app_.standardOutput();
    x_.closeWindow(window);
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0);
}
