// A refresh's read of one folder, made on worker threads while the scan's
// workers read the same tree: each gives the folder as the listing does
// (its files with their sizes, its subfolders, its own size), whatever
// else reads the disk at the time. (The thread-sanitizer stage runs it for
// state the reads might share.)
#include "app/RoomRefresh.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "folders/DirectoryReader.h"
#include "scan/TreeScan.h"
#include "support/TempTree.h"

TEST(RoomRefreshTest, ReadsOnWorkersGiveTheFolderAsTheListingDoesWhileTheScanRuns) {
    TempTree tree;
    const std::string root = tree.mkdir("root");
    for (int i = 0; i < 6; ++i) {
        const std::string folder = "root/d" + std::to_string(i);
        tree.mkdir(folder);
        for (int f = 0; f < 20; ++f) tree.file(folder + "/f" + std::to_string(f), size_t(100 * i + f));
        tree.folders(folder, 2);
    }
    TreeScan scan(root);
    ASSERT_TRUE(scan.start(2));
    std::vector<std::future<RoomRefresh::Read>> reads;
    for (int i = 0; i < 6; ++i)
        reads.push_back(std::async(std::launch::async,
                                   [root, i] { return RoomRefresh::readFolder(root, "d" + std::to_string(i) + "/"); }));
    DirectoryReader reader(root);
    for (int i = 0; i < 6; ++i) {
        RoomRefresh::Read read = reads[size_t(i)].get();
        ASSERT_TRUE(read.ok) << read.why;
        DirEntryArray files;
        DirEntryArray folders;
        ASSERT_TRUE(reader.listFolder((root + "d" + std::to_string(i) + "/").c_str(), files, folders));
        ASSERT_EQ(read.files.size(), files.size());
        for (size_t f = 0; f < files.size(); ++f) {
            EXPECT_EQ(read.files[f].name, files[f].name);
            EXPECT_EQ(read.files[f].size, files[f].size);
        }
        EXPECT_EQ(read.listing.files.size(), 20u);
        EXPECT_EQ(read.listing.folders.size(), 2u);
        EXPECT_GT(read.listing.ownSize, 0u);
    }
}
