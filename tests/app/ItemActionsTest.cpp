// Which key asks for which action: the plain keys and their modifiers, and
// the answers that count only while the trash question shows (so N still
// names, Esc still quits, Enter still does nothing outside it).
#include "app/ItemActions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ActionItem.h"
#include "platform/InputEvent.h"
#include "scan/FolderListing.h"
#include "scan/TreeIndex.h"

TEST(ItemActionsTest, KeysMapToActionsAndAnswersOnlyWhileAsking) {
    using Command = ItemActions::Command;
    const uint8_t ctrl = InputEvent::kCtrl, shift = InputEvent::kShift;
    struct Case {
        unsigned char key;
        uint8_t modifiers;
        Command outside;  // with no question showing
        Command asking;   // while the trash question shows
    };
    const std::vector<Case> cases = {
        {0x18, 0, Command::Open, Command::None},         // O
        {0x18, shift, Command::Show, Command::None},     // Shift+O
        {0x18, ctrl, Command::None, Command::None},      // Ctrl+O
        {0x2E, ctrl, Command::CopyPath, Command::None},  // Ctrl+C
        {0x2E, 0, Command::None, Command::None},         // C alone sinks
        {0xD3, 0, Command::Trash, Command::None},        // Delete
        {0x13, 0, Command::Refresh, Command::None},      // R
        {0x3F, 0, Command::Refresh, Command::None},      // F5
        {0x15, 0, Command::None, Command::Yes},          // Y
        {0x1C, 0, Command::None, Command::Yes},          // Enter
        {0x9C, 0, Command::None, Command::Yes},          // keypad Enter
        {0x31, 0, Command::None, Command::No},           // N
        {0x01, 0, Command::None, Command::No},           // Esc
        {0x10, ctrl, Command::None, Command::None},      // Ctrl+Q
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key));
        const TypedKey key{c.key, c.modifiers, 0};
        EXPECT_EQ(ItemActions::commandOf(key, false), c.outside);
        EXPECT_EQ(ItemActions::commandOf(key, true), c.asking);
    }
}

namespace {

void addEntry(FolderListing& listing, const std::string& name, bool folder, uint64_t size, uint64_t diskBytes) {
    ListedEntry entry;
    entry.name = name.c_str();
    entry.nameLength = name.size();
    entry.folder = folder;
    entry.size = size;
    entry.diskBytes = diskBytes;
    listing.add(entry);
}

}  // namespace

// The question names the size the view goes by, and says which: a sparse
// file's apparent size is not what the trash frees, a folder's total on
// disk differs from its apparent one.
TEST(ItemActionsTest, TheTrashQuestionNamesTheSizeOfTheCurrentMeasureAndSaysWhich) {
    TreeIndex index;
    FolderListing root;
    addEntry(root, "box", true, 0, 0);
    uint32_t firstSubfolder = 0;
    ASSERT_TRUE(index.addListing(TreeIndex::kRootFolder, root, firstSubfolder));
    FolderListing box;
    box.ownSize = 4096;
    box.ownDiskBytes = 4096;
    addEntry(box, "sparse.img", false, 3 * 1024 * 1024, 8192);
    addEntry(box, "small.txt", false, 10, 4096);
    uint32_t unused = 0;
    ASSERT_TRUE(index.addListing(firstSubfolder, box, unused));
    index.finish();

    ActionItem file;
    file.relative = "box/sparse.img";
    file.name = "sparse.img";
    file.size = 3 * 1024 * 1024;
    file.diskBytes = 8192;
    ActionItem folder;
    folder.relative = "box";
    folder.name = "box";
    folder.folder = true;
    struct Case {
        const ActionItem* item;
        const TreeIndex* index;
        SizeMeasure measure;
        std::string words;
    };
    const std::vector<Case> cases = {
        {&file, &index, SizeMeasure::Apparent, "sparse.img (3.0 MiB apparent size)"},
        {&file, &index, SizeMeasure::DiskUsage, "sparse.img (8.0 KiB on disk)"},
        {&folder, &index, SizeMeasure::Apparent, "the folder box/ (3.0 MiB apparent size in 2 files, 0 folders)"},
        {&folder, &index, SizeMeasure::DiskUsage, "the folder box/ (16.0 KiB on disk in 2 files, 0 folders)"},
        {&folder, nullptr, SizeMeasure::DiskUsage, "the folder box/ (its size is not counted yet)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(ItemActions::describedItem(*c.item, c.index, c.measure), c.words);
    }
}
