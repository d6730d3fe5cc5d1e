// The search prompt in whole frames: keys typed into the frame's queue open
// it, fill it and jump with Enter to the match's room (built on the way),
// over the rooms built so far and, once connected, over the tree's index;
// the quit keys post the window's close; the size mode takes its folder
// totals from the index.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppObjects.h"
#include "app/Application.h"
#include "app/Overlay.h"
#include "app/RootPath.h"
#include "input/Controls.h"
#include "input/DisplayFlags.h"
#include "input/InputDevices.h"
#include "input/InputState.h"
#include "platform/InputEvent.h"
#include "scan/TreeIndex.h"
#include "scan/TreeScan.h"
#include "support/GlContext.h"
#include "support/TempTree.h"
#include "world/Room.h"

namespace {

class SearchJumpTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        tree_.mkdir("alpha");
        tree_.mkdir("alpha/beta");
        tree_.mkdir("alpha/beta/deep");
        tree_.file("alpha/beta/deep/zeta.txt", 3u << 20);
        tree_.mkdir("other");
        addToTree();
        objects_.rootPath = rootFolder(tree_.root());
        ASSERT_TRUE(createAppObjects(objects_));
        setFixedGlState(objects_.gl);
    }
    void TearDown() override {
        connectIndex(objects_, nullptr);
        destroyAppObjects(objects_);
    }

    // More of the tree, made before the root room lists it.
    virtual void addToTree() {}

    // One frame with these keys typed: text bytes and {key, modifiers} presses.
    void frameTyping(const std::string& text, std::vector<TypedKey> presses = {}) {
        int n = 0;
        for (char c : text) objects_.input.frameTyped[n++] = {0, 0, c};
        for (const TypedKey& k : presses) objects_.input.frameTyped[n++] = k;
        objects_.input.frameTypedCount = n;
        uint32_t lastTick = 0;
        ASSERT_TRUE(renderFrame(objects_, lastTick));
        EXPECT_EQ(objects_.input.frameTypedCount, 0) << "the keys are taken once";
    }

    // The Enter typed before the worker's list was ready goes in the frame
    // after the list is.
    void settleSearch() {
        objects_.search->waitUntilReady();
        frameTyping("");
    }

    std::string eyeFolder() const {
        const Room* room = objects_.rooms->roomAt(Vector3(objects_.camera->eyePosition()));
        return room ? std::string(room->path()).substr(tree_.root().size()) : "(none)";
    }

    TempTree tree_;
    AppObjects objects_;
};

const TypedKey kEnter = {KEY_ENTER, 0, 0};
const TypedKey kEscape = {KEY_ESCAPE, 0, 0};

TEST_F(SearchJumpTest, EnterGoesToTheNextMatchOfTheBuiltRooms) {
    frameTyping("");  // the first frame builds the rooms in view
    ASSERT_EQ(eyeFolder(), "(none)") << "the start pose is above the root";
    frameTyping("/BET");
    EXPECT_TRUE(objects_.flags.searchPrompt);
    EXPECT_EQ(objects_.prompt.query(), "BET");
    frameTyping("", {kEnter});
    EXPECT_EQ(eyeFolder(), "alpha/beta/");
    EXPECT_EQ(objects_.searchStatus, "1 of 1");
    // Keys typed while the prompt is open do not move the camera.
    const Vector3 eye(objects_.camera->eyePosition());
    objects_.input.keyState[KEY_W] = 0x80;
    frameTyping("w");
    objects_.input.keyState[KEY_W] = 0;
    EXPECT_EQ(Vector3(objects_.camera->eyePosition()).z, eye.z);
    EXPECT_EQ(objects_.prompt.query(), "BETw");
    frameTyping("", {kEnter});
    EXPECT_EQ(objects_.searchStatus, "no match");
    EXPECT_EQ(eyeFolder(), "alpha/beta/") << "no match: the camera stays";
    frameTyping("", {kEscape});
    EXPECT_FALSE(objects_.flags.searchPrompt);
    EXPECT_FALSE(objects_.quitPosted);
}

TEST_F(SearchJumpTest, WithTheIndexConnectedEveryNameOfTheTreeIsFound) {
    TreeIndex index;
    auto listing = [](std::vector<std::pair<std::string, uint64_t>> files, std::vector<std::string> folders) {
        FolderListing l;
        for (const auto& f : files) {
            l.files.push_back({f.second, uint32_t(l.names.size()), uint16_t(f.first.size())});
            l.names += f.first;
        }
        for (const auto& d : folders) {
            l.folders.push_back({0, uint32_t(l.names.size()), uint16_t(d.size())});
            l.names += d;
        }
        return l;
    };
    uint32_t first = 0, alpha = 0, beta = 0, deep = 0, ignored = 0;
    ASSERT_TRUE(index.addListing(TreeIndex::kRootFolder, listing({}, {"alpha", "other"}), first));
    alpha = first;
    ASSERT_TRUE(index.addListing(alpha, listing({}, {"beta"}), beta));
    ASSERT_TRUE(index.addListing(first + 1, listing({}, {}), ignored));
    ASSERT_TRUE(index.addListing(beta, listing({}, {"deep"}), deep));
    ASSERT_TRUE(index.addListing(deep, listing({{"zeta.txt", 3u << 20}}, {}), ignored));
    index.finish();
    connectIndex(objects_, &index);

    frameTyping("/zeta", {kEnter});
    settleSearch();
    EXPECT_EQ(eyeFolder(), "alpha/beta/deep/") << "rooms built on the way";
    EXPECT_EQ(objects_.searchStatus, "1 of 1");

    // The size mode's totals come from the index: alpha holds 3 MiB below it.
    uint64_t bytes = 0;
    const Portal* alphaOpening = nullptr;
    for (const Portal& p : objects_.root->portals())
        if (p.path() == tree_.root() + "alpha/") alphaOpening = &p;
    ASSERT_NE(alphaOpening, nullptr);
    ASSERT_TRUE(objects_.scene->folderTotal(*alphaOpening, bytes));
    EXPECT_EQ(bytes, uint64_t(3) << 20);
    // Without the index only a built room's own files count: alpha has none.
    connectIndex(objects_, nullptr);
    ASSERT_TRUE(objects_.scene->folderTotal(*alphaOpening, bytes));
    EXPECT_EQ(bytes, 0u);
}

// More matches than any cap: the count is every match of the index, and
// Enter steps on through them.
TEST_F(SearchJumpTest, EveryMatchOfTheIndexIsCountedAndReached) {
    const uint32_t kMatches = 100001;
    TreeIndex index;
    FolderListing rootListing;
    rootListing.names = "alpha";
    rootListing.folders.push_back({0, 0, 5});
    uint32_t alpha = 0, none = 0;
    ASSERT_TRUE(index.addListing(TreeIndex::kRootFolder, rootListing, alpha));
    FolderListing many;
    char name[16];
    for (uint32_t i = 0; i < kMatches; ++i) {
        std::snprintf(name, sizeof name, "m%06u", i);
        many.files.push_back({1, uint32_t(many.names.size()), 7});
        many.names += name;
    }
    ASSERT_TRUE(index.addListing(alpha, many, none));
    index.finish();
    connectIndex(objects_, &index);

    frameTyping("/m", {kEnter});
    settleSearch();
    // The files are the index's only, not on the disk: their folder it is.
    EXPECT_EQ(objects_.searchStatus, "1 of 100001, the file is no longer there");
    frameTyping("", {kEnter});
    EXPECT_EQ(objects_.searchStatus, "2 of 100001, the file is no longer there");
    EXPECT_EQ(eyeFolder(), "alpha/");
}

// A file match: the camera at rest in its room, the crosshair on its block
// (the info line names it), the block big enough to see and marked; in
// the grid layout and in the size layout alike, among 200 files, the file
// anywhere in the listing. Esc closes the prompt and keeps the mark, the
// next Esc clears it, only the third quits.
// include/ with 200 files, stdio.h and gstdio.h among them.
class SearchToFileTest : public SearchJumpTest {
protected:
    void addToTree() override {
        tree_.mkdir("include");
        for (int i = 0; i < 198; ++i) tree_.file("include/h" + std::to_string(i) + ".h", uint64_t(100 + 37 * i));
        tree_.file("include/stdio.h", 30000);
        tree_.file("include/gstdio.h", 10);
    }
};

TEST_F(SearchToFileTest, AFileMatchEndsLookingAtItsMarkedBlock) {
    TreeScan scan(tree_.root());
    ASSERT_TRUE(scan.run(1));
    connectIndex(objects_, &scan.index());
    const struct {
        const char* name;
        bool sizeLayout;
        const char* text;
        const char* file;
    } cases[] = {
        {"grid layout", false, "/stdio.h", "stdio.h"},
        {"size layout", true, "/stdio.h", "stdio.h"},
        {"a file deep in the grid's column", false, "/h117.h", "h117.h"},
        {"a file in the middle of a layer", false, "/h112.h", "h112.h"},
        {"a wildcard", false, "/h19?.h", "h190.h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        objects_.flags.sizeLayout = c.sizeLayout;
        frameTyping("");
        frameTyping(c.text, {kEnter});
        settleSearch();
        EXPECT_EQ(objects_.searchStatus.substr(0, 4), "1 of") << objects_.searchStatus;
        EXPECT_EQ(eyeFolder(), "include/");
        EXPECT_FALSE(objects_.reach.flying()) << "at rest";
        EXPECT_TRUE(objects_.reach.crosshairOn());
        const std::string info = crosshairInfo(objects_);
        EXPECT_EQ(info.substr(0, info.find(' ')), c.file) << info;
        const Room* room = objects_.scene->searchMarkRoom();
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(std::string(room->files()[objects_.scene->searchMarkFile()].name), c.file);
        // Big enough to see: its largest half extent seen from the eye
        // spans a tenth of the view's half height or more.
        Vector3 lo, hi;
        room->blockBounds(objects_.scene->searchMarkFile(), false, lo, hi);
        const Vector3 eye(objects_.camera->eyePosition());
        const float dx = 0.5f * (lo.x + hi.x) - eye.x, dy = 0.5f * (lo.y + hi.y) - eye.y,
                    dz = 0.5f * (lo.z + hi.z) - eye.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float half = 0.5f * std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
        EXPECT_GT(half / distance, 0.1f);

        frameTyping("", {kEscape});
        EXPECT_FALSE(objects_.flags.searchPrompt);
        EXPECT_NE(objects_.scene->searchMarkRoom(), nullptr) << "closing the prompt keeps the mark";
        frameTyping("", {kEscape});
        EXPECT_EQ(objects_.scene->searchMarkRoom(), nullptr) << "Esc clears the mark";
        EXPECT_FALSE(objects_.quitPosted);
    }
    objects_.flags.sizeLayout = false;
    connectIndex(objects_, nullptr);
}

// Down chooses the second match; Enter goes to it; the status says so.
TEST_F(SearchJumpTest, DownChoosesTheNextMatch) {
    tree_.file("alpha/beta/zeta.md", 5);
    frameTyping("");
    // The rooms built so far: the root and alpha (grown by --goto's build).
    ASSERT_TRUE(placeCameraInFolder(objects_, "alpha/beta/"));
    frameTyping("/zeta", {{KEY_DOWN, 0, 0}});
    EXPECT_EQ(objects_.searchStatus, "2 of 2");
    frameTyping("", {kEnter});
    EXPECT_EQ(crosshairInfo(objects_).substr(0, 9), "zeta.txt ") << "zeta.md is the first: less deep";
}

TEST_F(SearchJumpTest, QuitKeysPostTheWindowsCloseOutsideThePromptOnly) {
    const struct {
        const char* name;
        std::string text;
        std::vector<TypedKey> presses;
        bool posted;
    } cases[] = {
        {"Esc", "", {kEscape}, true},
        {"Ctrl+Q", "", {{KEY_Q, InputEvent::kCtrl, 0}}, true},
        {"Q alone", "", {{KEY_Q, 0, 0}}, false},
        {"Esc in the prompt closes it", "/", {kEscape}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        objects_.quitPosted = false;
        objects_.prompt.close();
        frameTyping(c.text, c.presses);
        EXPECT_EQ(objects_.quitPosted, c.posted);
        EXPECT_FALSE(objects_.flags.searchPrompt);
    }
}

}  // namespace
