// Saved scans read into the index: the tree's shape and names from a file
// that interleaves subtrees, hard links counted once, read errors, fields
// the tree does not use, compressed text, and damaged files refused with
// the byte where they went wrong.
#include "saved/SavedScanReader.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <string>
#include <vector>

#include "saved/SavedScanInput.h"
#include "scan/TreeIndex.h"

namespace {

bool readText(const std::string& text, TreeIndex& index, SavedScanReader& reader) {
    SavedScanInput input;
    input.openMemory(text.data(), text.size());
    return reader.read(input, index);
}

std::vector<std::string> namesIn(const TreeIndex& index, uint32_t folder) {
    std::vector<std::string> names;
    for (const IndexEntryView& entry : index.children(folder)) names.push_back(entry.name + (entry.folder ? "/" : ""));
    return names;
}

// root: a (5), sub/ {deep/ {x (7)}, y (11)}, "b c" (hard link of a), "nl\nx"
// (3), "é😀\xff" (13), locked/ (unreadable), link (a link: counted, notreg)
const std::string kTree =
    "[1,2,{\"progname\":\"test\",\"timestamp\":1700000000,\"nested\":{\"a\":[1,{\"b\":null}]}},\n"
    "[{\"name\":\"/data/set\",\"asize\":100,\"dsize\":4096,\"dev\":7},\n"
    "{\"name\":\"a\",\"asize\":5,\"dsize\":4096,\"ino\":42,\"hlnkc\":true,\"nlink\":2},\n"
    "[{\"name\":\"sub\",\"asize\":10,\"mtime\":1234,\"uid\":0},\n"
    " [{\"name\":\"deep\",\"asize\":20},{\"name\":\"x\",\"asize\":7}],\n"
    " {\"name\":\"y\",\"asize\":11,\"mode\":33188}],\n"
    "{\"name\":\"b c\",\"asize\":5,\"ino\":42,\"hlnkc\":true},\n"
    "{\"name\":\"nl\\nx\",\"asize\":3},\n"
    "{\"name\":\"\\u00e9\\ud83d\\ude00\xff\",\"asize\":13},\n"
    "[{\"name\":\"locked\",\"asize\":30,\"read_error\":true}],\n"
    "{\"name\":\"link\",\"asize\":9,\"notreg\":true},\n"
    "{\"name\":\"skipped\",\"excluded\":\"pattern\"}]]\n";

}  // namespace

TEST(SavedScanReaderTest, ReadsTheTreeInterleavedSubtreesNamesAndLinks) {
    TreeIndex index;
    SavedScanReader reader;
    ASSERT_TRUE(readText(kTree, index, reader)) << reader.problem();
    EXPECT_EQ(reader.info().rootName, "/data/set");
    EXPECT_EQ(reader.info().timestamp, 1700000000);
    EXPECT_EQ(reader.info().program, "test");
    EXPECT_EQ(reader.info().minorVersion, 2u);

    // Files first, then subfolders, each in the file's order.
    EXPECT_EQ(namesIn(index, TreeIndex::kRootFolder),
              (std::vector<std::string>{"a", "b c", "nl\nx", "\xC3\xA9\xF0\x9F\x98\x80\xFF", "link", "skipped", "sub/",
                                        "locked/"}));
    const uint32_t sub = index.folderAt("sub/");
    ASSERT_NE(sub, TreeIndex::kNoFolder);
    EXPECT_EQ(namesIn(index, sub), (std::vector<std::string>{"y", "deep/"}));
    EXPECT_EQ(namesIn(index, index.folderAt("sub/deep")), (std::vector<std::string>{"x"}));
    EXPECT_EQ(index.state(index.folderAt("locked")), TreeIndex::FolderState::Unreadable);

    FolderTotals totals;
    ASSERT_TRUE(index.totals(TreeIndex::kRootFolder, totals));
    // 100 own + a 5 (its second link not again) + 3 + 13 + 9 + sub 10+20+7+11 + locked 30.
    EXPECT_EQ(totals.bytes, 100u + 5 + 3 + 13 + 9 + 10 + 20 + 7 + 11 + 30);
    // Disk usage as the file gives it: the root's own and a's blocks.
    EXPECT_EQ(totals.diskBytes, 4096u + 4096);
    EXPECT_EQ(totals.files, 8u);
    EXPECT_EQ(totals.folders, 3u);
    EXPECT_EQ(totals.unreadable, 1u);

    // The link facts stay with both entries, for a later save.
    const std::vector<IndexEntryView> root = index.children(TreeIndex::kRootFolder);
    EXPECT_EQ(root[0].links, 2u);
    EXPECT_EQ(root[0].inode, 42u);
    EXPECT_FALSE(root[0].repeatLink);
    EXPECT_EQ(root[1].inode, 42u);
    EXPECT_TRUE(root[1].repeatLink);
}

TEST(SavedScanReaderTest, CompressedTextReadsTheSame) {
    std::string packed(ZSTD_compressBound(kTree.size()), '\0');
    packed.resize(ZSTD_compress(packed.data(), packed.size(), kTree.data(), kTree.size(), 3));
    TreeIndex index;
    SavedScanReader reader;
    ASSERT_TRUE(readText(packed, index, reader)) << reader.problem();
    FolderTotals totals;
    ASSERT_TRUE(index.totals(TreeIndex::kRootFolder, totals));
    EXPECT_EQ(totals.bytes, 208u);
    EXPECT_EQ(index.folderAt("sub/deep/"), index.folderAt("sub/deep"));

    // Cut short inside the frame: a read failure, not a quiet half tree.
    TreeIndex cut;
    EXPECT_FALSE(readText(packed.substr(0, packed.size() / 2), cut, reader));
    EXPECT_FALSE(reader.problem().empty());
}

TEST(SavedScanReaderTest, DamagedTextNamesTheByteAndWhatWasExpected) {
    const std::string head = "[1,0,{},\n[{\"name\":\"r\"}";
    struct Case {
        std::string text;
        uint64_t offset;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"", 0, "expected '[' opening the saved scan, found the end"},
        {"[2,0,{},[{\"name\":\"r\"}]]", 2, "major version 1"},
        {"[1,0,{},[{\"name\":\"r\"}]] x", 24, "the end of the text"},
        {head, 22, "',' or ']' in a folder, found the end"},
        {head + ",{\"asize\":1}]]", 23, "an entry with a \"name\""},
        {head + ",{\"name\":\"a/b\"}]]", 31, "a name without '/'"},
        {head + ",{\"name\":\"..\"}]]", 31, "a name without '/'"},
        {head + ",{\"name\":\"a\",\"asize\":-1}]]", 43, "a size in bytes"},
        {head + ",{\"name\":\"a\",\"asize\":1.5}]]", 44, "(a whole number)"},
        {head + ",{\"name\":\"\\q\"}]]", 33, "an escape"},
        {head + ",{\"name\":\"\\u12g4\"}]]", 36, "four hexadecimal digits"},
        {head + ",{\"name\":\"a\" \"asize\":1}]]", 35, "',' or '}' in an entry"},
        {head + ",7]]", 23, "'[' opening a folder or '{' opening an entry"},
        {head + ",{\"name\":\"a\",\"x\":[[[[}]]", 43, "a value"},
    };
    for (const Case& c : cases) {
        TreeIndex index;
        SavedScanReader reader;
        EXPECT_FALSE(readText(c.text, index, reader)) << c.text;
        EXPECT_EQ(reader.problem().rfind("byte " + std::to_string(c.offset) + ": ", 0), 0u)
            << c.text << " -> " << reader.problem();
        EXPECT_NE(reader.problem().find(c.expected), std::string::npos) << c.text << " -> " << reader.problem();
    }
}

TEST(SavedScanReaderTest, NestingBeyondTheBoundIsRefusedWithoutRecursion) {
    // Folders one inside the other, one level past the bound; then values
    // nested past the skip bound inside a field nobody reads.
    std::string deep = "[1,2,{},[{\"name\":\"r\"}";
    for (uint32_t i = 0; i < SavedScanReader::kMaxDepth; ++i) deep += ",[{\"name\":\"d\"}";
    TreeIndex index;
    SavedScanReader reader;
    EXPECT_FALSE(readText(deep, index, reader));
    EXPECT_NE(reader.problem().find("nested at most"), std::string::npos) << reader.problem();

    std::string values = "[1,2,{\"x\":" + std::string(100000, '[');
    TreeIndex other;
    EXPECT_FALSE(readText(values, other, reader));
    EXPECT_NE(reader.problem().find("nested less deeply"), std::string::npos) << reader.problem();
}
