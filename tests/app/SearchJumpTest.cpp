// The search prompt in whole frames: keys typed into the frame's queue open
// it, fill it and jump with Enter to the match's room (built on the way),
// over the rooms built so far and, once connected, over the tree's index;
// the quit keys post the window's close; the size mode takes its folder
// totals from the index.
#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/AppObjects.h"
#include "app/Application.h"
#include "app/RootPath.h"
#include "input/Controls.h"
#include "input/DisplayFlags.h"
#include "input/InputDevices.h"
#include "input/InputState.h"
#include "platform/InputEvent.h"
#include "scan/TreeIndex.h"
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
        ASSERT_TRUE(setRootFolder(tree_.root()));
        ASSERT_TRUE(createAppObjects(objects_));
        setFixedGlState();
        resetControls();
        resetInputState();
        displayFlags = DisplayFlags();
    }
    void TearDown() override {
        connectIndex(objects_, nullptr);
        destroyAppObjects(objects_);
        setRootFolder("");
        displayFlags = DisplayFlags();
        resetInputState();
    }

    // One frame with these keys typed: text bytes and {key, modifiers} presses.
    void frameTyping(const std::string& text, std::vector<TypedKey> presses = {}) {
        int n = 0;
        for (char c : text) inputState.frameTyped[n++] = {0, 0, c};
        for (const TypedKey& k : presses) inputState.frameTyped[n++] = k;
        inputState.frameTypedCount = n;
        uint32_t lastTick = 0;
        ASSERT_TRUE(renderFrame(objects_, lastTick));
        EXPECT_EQ(inputState.frameTypedCount, 0) << "the keys are taken once";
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
    EXPECT_TRUE(displayFlags.searchPrompt);
    EXPECT_EQ(objects_.prompt.query(), "BET");
    frameTyping("", {kEnter});
    EXPECT_EQ(eyeFolder(), "alpha/beta/");
    EXPECT_EQ(objects_.searchStatus, "1 of 1");
    // Keys typed while the prompt is open do not move the camera.
    const Vector3 eye(objects_.camera->eyePosition());
    inputState.keyState[KEY_W] = 0x80;
    frameTyping("w");
    inputState.keyState[KEY_W] = 0;
    EXPECT_EQ(Vector3(objects_.camera->eyePosition()).z, eye.z);
    EXPECT_EQ(objects_.prompt.query(), "BETw");
    frameTyping("", {kEnter});
    EXPECT_EQ(objects_.searchStatus, "no match");
    EXPECT_EQ(eyeFolder(), "alpha/beta/") << "no match: the camera stays";
    frameTyping("", {kEscape});
    EXPECT_FALSE(displayFlags.searchPrompt);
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
    EXPECT_EQ(objects_.searchStatus, "1 of 100001");
    frameTyping("", {kEnter});
    EXPECT_EQ(objects_.searchStatus, "2 of 100001");
    EXPECT_EQ(eyeFolder(), "alpha/");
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
        EXPECT_FALSE(displayFlags.searchPrompt);
    }
}

}  // namespace
