// Saved scans written from the index and read back: every folder's entries,
// names of any bytes, sizes, hard links and unreadable folders survive, a
// ".zst" name compresses, and the escaping is what JSON needs and no more.
#include "saved/SavedScanWriter.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "saved/SavedScanInput.h"
#include "saved/SavedScanOutput.h"
#include "saved/SavedScanReader.h"
#include "scan/TreeIndex.h"
#include "support/TempTree.h"

namespace {

void addItem(FolderListing& listing, bool folder, const std::string& name, uint64_t size, uint32_t links = 0,
             uint64_t inode = 0) {
    FolderListing::Item item;
    item.size = size;
    item.diskBytes = folder ? 0 : (size + 4095) / 4096 * 4096;
    item.nameOffset = uint32_t(listing.names.size());
    item.nameLength = uint16_t(name.size());
    // The index credits a hard-linked file at the first of its paths in
    // byte order and marks the others as repeats.
    if (!folder && links > 1) listing.linkedFiles.emplace_back(uint32_t(listing.files.size()), inode);
    item.links = links;
    item.inode = inode;
    listing.names += name;
    (folder ? listing.folders : listing.files).push_back(item);
}

// A tree of every kind of entry, plus `wide` files in one folder so the
// text runs over several buffers.
void buildTree(TreeIndex& index, size_t wide) {
    FolderListing root;
    root.ownSize = 4096;
    root.ownDiskBytes = 8192;
    addItem(root, false, "plain", 10);
    addItem(root, false, "quote\" back\\ nl\n tab\t bell\x07 del\x7F bad\xFF", 20);
    addItem(root, false, "first", 30, 2, 99);
    addItem(root, true, "sub", 0);
    addItem(root, true, "locked", 0);
    addItem(root, true, "gone", 0);
    uint32_t first = 0;
    ASSERT_TRUE(index.addListing(TreeIndex::kRootFolder, root, first));
    FolderListing sub;
    sub.ownSize = 512;
    addItem(sub, false, "second", 30, 2, 99);  // a repeat of "first", which comes first in byte order
    for (size_t i = 0; i < wide; ++i) addItem(sub, false, "file-" + std::to_string(i), i);
    uint32_t unused = 0;
    ASSERT_TRUE(index.addListing(first, sub, unused));
    index.markNotListed(first + 1, TreeIndex::FolderState::Unreadable, 77, 1024);
    index.markNotListed(first + 2, TreeIndex::FolderState::Vanished, 0, 0);
    index.finish();
}

std::string tempPath(const char* suffix) {
    return testing::TempDir() + "saved-writer-" + std::to_string(::getpid()) + suffix;
}

// Every folder's entries, depth first, as "path name size links inode repeat".
void describe(const TreeIndex& index, uint32_t folder, const std::string& path, std::vector<std::string>& out) {
    out.push_back(path + " own " + std::to_string(index.ownSize(folder)) + " " +
                  std::to_string(index.ownDiskBytes(folder)) + " state " + std::to_string(int(index.state(folder))));
    for (const IndexEntryView& e : index.children(folder)) {
        out.push_back(path + e.name + (e.folder ? "/" : "") + " " + std::to_string(e.size) + " " +
                      std::to_string(e.diskBytes) + " " + std::to_string(e.links) + " " + std::to_string(e.inode) +
                      " " + (e.repeatLink ? "r" : "-"));
        if (e.folder) describe(index, e.folderId, path + e.name + "/", out);
    }
}

}  // namespace

TEST(SavedScanWriterTest, WhatIsWrittenReadsBackEntryForEntry) {
    for (const char* suffix : {".json", ".json.zst"}) {
        TreeIndex index;
        buildTree(index, 20000);
        const std::string path = tempPath(suffix);
        SavedScanOutput out;
        ASSERT_TRUE(out.open(path)) << out.problem();
        ASSERT_TRUE(writeSavedScan(index, "/some root", 1234, out));
        ASSERT_TRUE(out.finish()) << out.problem();

        SavedScanInput input;
        ASSERT_TRUE(input.open(path));
        TreeIndex back;
        SavedScanReader reader;
        ASSERT_TRUE(reader.read(input, back)) << reader.problem();
        EXPECT_EQ(input.compressed(), std::string(suffix) == ".json.zst");
        EXPECT_EQ(reader.info().rootName, "/some root");
        EXPECT_EQ(reader.info().timestamp, 1234);
        EXPECT_EQ(reader.info().program, "kelvane");

        // The vanished folder is left out; everything else is as it was.
        std::vector<std::string> expected, got;
        describe(index, TreeIndex::kRootFolder, "", expected);
        describe(back, TreeIndex::kRootFolder, "", got);
        expected.erase(std::remove_if(expected.begin(), expected.end(),
                                      [](const std::string& line) { return line.rfind("gone/", 0) == 0; }),
                       expected.end());
        EXPECT_EQ(got, expected);
        FolderTotals before, after;
        ASSERT_TRUE(index.totals(TreeIndex::kRootFolder, before));
        ASSERT_TRUE(back.totals(TreeIndex::kRootFolder, after));
        EXPECT_EQ(after.bytes, before.bytes);
        EXPECT_EQ(after.diskBytes, before.diskBytes);
        EXPECT_EQ(after.files, before.files);
        EXPECT_EQ(after.unreadable, 1u);
        std::remove(path.c_str());
    }
}

TEST(SavedScanWriterTest, NamesEscapeOnlyWhatJsonNeeds) {
    const struct {
        std::string name;
        std::string json;
    } cases[] = {
        {"plain name", "\"plain name\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {"\xC3\xA9\xFF\x7F/", "\"\xC3\xA9\xFF\x7F/\""},
    };
    for (const auto& c : cases) {
        std::string out;
        appendJsonString(out, c.name);
        EXPECT_EQ(out, c.json);
    }
}

TEST(SavedScanWriterTest, AnUnfinishedIndexIsNotWritten) {
    TreeIndex index;
    SavedScanOutput out;
    ASSERT_TRUE(out.open(tempPath(".unfinished")));
    EXPECT_FALSE(writeSavedScan(index, "/", 0, out));
    out.finish();
    std::remove(tempPath(".unfinished").c_str());
}

// A saved scan is written under a temporary name and renamed over the file
// named only when every byte got there: a write left unfinished (a scan
// stopped, a failure) leaves the earlier file whole and no temporary
// behind; a finished one replaces it and keeps its permissions. A path that
// is no regular file (a device) is written in place.
TEST(SavedScanWriterTest, OnlyAFinishedWriteReplacesTheFileNamed) {
    TempTree tree;
    const std::string path = tree.path("scan.json");
    auto contents = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto namesInFolder = [&] {
        std::vector<std::string> names;
        DIR* dir = ::opendir(tree.root().c_str());
        while (const dirent* e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(dir);
        return names;
    };
    {
        std::ofstream earlier(path, std::ios::binary);
        earlier << "earlier";
    }
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    {
        SavedScanOutput out;
        ASSERT_TRUE(out.open(path));
        out.write(std::string(1 << 20, 'x'));  // past the buffer, so bytes reach the disk
        EXPECT_EQ(contents(path), "earlier") << "while the write runs";
    }
    EXPECT_EQ(contents(path), "earlier") << "after a write left unfinished";
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"scan.json"}) << "the temporary file is gone";
    {
        SavedScanOutput out;
        ASSERT_TRUE(out.open(path));
        out.write("replaced");
        ASSERT_TRUE(out.finish()) << out.problem();
    }
    EXPECT_EQ(contents(path), "replaced");
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"scan.json"});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    {
        SavedScanOutput out;
        ASSERT_TRUE(out.open(tree.path("new.json")));
        out.write("new");
        ASSERT_TRUE(out.finish()) << out.problem();
        EXPECT_EQ(contents(tree.path("new.json")), "new");
    }
    SavedScanOutput device;
    ASSERT_TRUE(device.open("/dev/null")) << device.problem();
    device.write("gone");
    EXPECT_TRUE(device.finish()) << device.problem();
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device stays a device";
}
