// The rules every action on the item under the crosshair keeps to, checked
// on a real tree: links refused (never followed), nothing outside the root,
// not the root itself, no mount point, nothing in a saved scan's world.
#include "app/ActionItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folders/DirectoryReader.h"
#include "support/TempTree.h"

namespace {

ActionItem itemAt(const std::string& relative, bool folder = false) {
    ActionItem item;
    item.relative = relative;
    item.name = relative.substr(relative.rfind('/') == std::string::npos ? 0 : relative.rfind('/') + 1);
    item.folder = folder;
    return item;
}

}  // namespace

TEST(ActionItemTest, RulesRefuseWithAReasonAndLetPlainItemsThrough) {
    TempTree tree;
    tree.mkdir("sub");
    tree.file("sub/plain.txt", 10);
    tree.mkdir("sub/inner");
    tree.symlink("plain.txt", "sub/link");
    tree.symlink(tree.path("sub"), "way");  // a link to a folder, on the way to a file
    DirectoryReader reader(tree.root());

    struct Case {
        const char* relative;
        bool worldIsDisk;
        ActionUse use;
        const char* reasonHolds;  // empty: allowed
    };
    const std::vector<Case> cases = {
        {"sub/plain.txt", true, ActionUse::Touch, ""},
        {"sub/inner", true, ActionUse::Touch, ""},
        {"sub/plain.txt", false, ActionUse::Touch, "saved scan"},
        {"sub/plain.txt", false, ActionUse::CopyPath, "saved scan"},
        {"", true, ActionUse::Touch, "root itself"},
        {"../outside", true, ActionUse::Touch, "outside the root"},
        {"sub/../../outside", true, ActionUse::Touch, "outside the root"},
        {"/etc/hostname", true, ActionUse::Touch, "outside the root"},
        {"sub/link", true, ActionUse::Touch, "link"},
        {"sub/link", true, ActionUse::CopyPath, ""},  // the path only: nothing is touched
        {"way/plain.txt", true, ActionUse::Touch, "link lies on the way"},
        {"way/plain.txt", true, ActionUse::CopyPath, "link lies on the way"},
        {"sub/gone.txt", true, ActionUse::Touch, "no longer there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        const std::string reason = refusalFor(reader, itemAt(c.relative), c.worldIsDisk, c.use);
        if (*c.reasonHolds == 0)
            EXPECT_EQ(reason, "");
        else
            EXPECT_NE(reason.find(c.reasonHolds), std::string::npos) << reason;
    }
}

// /proc is a file system of its own under any root folder "/": a mount
// point made by the system, with no privilege needed to make one here.
TEST(ActionItemTest, AMountPointIsRefused) {
    DirectoryReader reader("/");
    EXPECT_NE(refusalFor(reader, itemAt("proc", true), true, ActionUse::Touch).find("mount point"), std::string::npos);
}

TEST(ActionItemTest, AbsoluteRootCountsARelativeRootFromTheWorkingFolder) {
    EXPECT_EQ(absoluteRoot("/data/"), "/data/");
    EXPECT_EQ(absoluteRoot("/data"), "/data/");
    const std::string made = absoluteRoot("tree/");
    EXPECT_EQ(made.front(), '/');
    EXPECT_EQ(made.substr(made.size() - 6), "/tree/");
    EXPECT_EQ(absoluteRoot("./tree/"), made);
}
