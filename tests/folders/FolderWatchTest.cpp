// The folder watch: a file created, grown or deleted in a watched folder
// names that folder's key, once per look; other folders stay quiet.
#include "folders/FolderWatch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempTree.h"

namespace {

// Looks until the watch names something; the events are already queued
// when the change returns, so the first look normally has them.
std::vector<uint64_t> changedSoon(FolderWatch& watch) {
    for (int look = 0; look < 1000; ++look) {
        std::vector<uint64_t> keys = watch.changed();
        if (!keys.empty()) return keys;
        std::this_thread::yield();
    }
    return {};
}

}  // namespace

TEST(FolderWatchTest, ChangesNameTheWatchedFolderOnce) {
    TempTree tree;
    tree.mkdir("watched");
    tree.mkdir("quiet");
    FolderWatch watch;
    const int watched = ::open(tree.path("watched").c_str(), O_PATH | O_DIRECTORY);
    const int quiet = ::open(tree.path("quiet").c_str(), O_PATH | O_DIRECTORY);
    ASSERT_EQ(watch.add(watched, 7), FolderWatch::Added::Watching);
    ASSERT_EQ(watch.add(quiet, 8), FolderWatch::Added::Watching);
    ::close(watched);
    ::close(quiet);
    EXPECT_TRUE(watch.changed().empty());

    tree.file("watched/new.bin", 10);
    EXPECT_EQ(changedSoon(watch), std::vector<uint64_t>{7});
    std::ofstream(tree.path("watched/new.bin"), std::ios::app) << "more";
    EXPECT_EQ(changedSoon(watch), std::vector<uint64_t>{7});
    ASSERT_EQ(::unlink(tree.path("watched/new.bin").c_str()), 0);
    EXPECT_EQ(changedSoon(watch), std::vector<uint64_t>{7});
    EXPECT_TRUE(watch.changed().empty());
}

TEST(FolderWatchTest, AFolderThatIsNoneIsNotWatched) {
    FolderWatch watch;
    EXPECT_EQ(watch.add(-1, 1), FolderWatch::Added::Failed);
    TempTree tree;
    tree.file("plain", 1);
    const int fd = ::open(tree.path("plain").c_str(), O_RDONLY);
    EXPECT_EQ(watch.add(fd, 1), FolderWatch::Added::Failed);  // IN_ONLYDIR
    ::close(fd);
}
