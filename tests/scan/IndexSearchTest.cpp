// IndexSearch: the worker's lists over an index built by hand: the same
// order as MatchOrder gives the paths, every match however many, entries
// the scan adds later taken in, and a new text answered as such.
#include "scan/IndexSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/MatchOrder.h"
#include "scan/TreeIndex.h"

namespace {

FolderListing listing(const std::vector<std::string>& files, const std::vector<std::string>& folders) {
    FolderListing l;
    for (const std::string& name : files) {
        l.files.push_back(FolderListing::Item{1, uint32_t(l.names.size()), uint16_t(name.size()), false});
        l.names += name;
    }
    for (const std::string& name : folders) {
        l.folders.push_back(FolderListing::Item{0, uint32_t(l.names.size()), uint16_t(name.size()), false});
        l.names += name;
    }
    return l;
}

std::vector<std::string> pathsOf(const TreeIndex& index, const IndexSearch::Results& results) {
    std::vector<std::string> paths;
    for (uint32_t entry : results.entries) {
        std::string path;
        bool isFolder = false, known = false;
        uint64_t bytes = 0;
        EXPECT_TRUE(index.entryFacts(entry, path, isFolder, bytes, known));
        paths.push_back(path);
    }
    return paths;
}

class IndexSearchTest : public ::testing::Test {
protected:
    // root: gstdio.h stdio.h.in include/ lib/ pending/
    // include/: ustdio.h stdio.h bits/     bits/: stdio.h    lib/: libstdio.so
    void SetUp() override {
        uint32_t first = 0, none = 0, bits = 0;
        ASSERT_TRUE(index_.addListing(TreeIndex::kRootFolder,
                                      listing({"gstdio.h", "stdio.h.in"}, {"include", "lib", "pending"}), first));
        pending_ = first + 2;
        ASSERT_TRUE(index_.addListing(first, listing({"ustdio.h", "stdio.h"}, {"bits"}), bits));
        ASSERT_TRUE(index_.addListing(bits, listing({"stdio.h"}, {}), none));
        ASSERT_TRUE(index_.addListing(first + 1, listing({"libstdio.so"}, {}), none));
        all_ = {"gstdio.h",
                "stdio.h.in",
                "include/",
                "lib/",
                "pending/",
                "include/ustdio.h",
                "include/stdio.h",
                "include/bits/",
                "include/bits/stdio.h",
                "lib/libstdio.so"};
    }

    TreeIndex index_;
    uint32_t pending_ = 0;
    std::vector<std::string> all_;
};

TEST_F(IndexSearchTest, ListsEveryMatchInMatchOrder) {
    IndexSearch search(index_);
    for (const char* text : {"stdio.h", "STDIO", "*.h", "i", "nothing", ""}) {
        const uint64_t number = search.setQuery(text);
        search.waitUntilCaughtUp();
        const auto results = search.results();
        ASSERT_TRUE(results);
        EXPECT_EQ(results->query, number);
        EXPECT_EQ(pathsOf(index_, *results), rankPaths(NamePattern(text), all_)) << text;
    }
    search.setQuery("stdio.h");
    search.waitUntilCaughtUp();
    EXPECT_EQ(pathsOf(index_, *search.results()),
              (std::vector<std::string>{"include/stdio.h", "include/bits/stdio.h", "stdio.h.in", "gstdio.h",
                                        "include/ustdio.h"}));
}

// While the scan runs: a folder added after the list was made comes into
// it, in its place, once the frame's update lets the worker look.
TEST_F(IndexSearchTest, EntriesAddedLaterComeIntoTheList) {
    IndexSearch search(index_);
    search.setQuery("stdio.h");
    search.waitUntilCaughtUp();
    const auto before = search.results();
    ASSERT_EQ(before->entries.size(), 5u);
    uint32_t none = 0;
    ASSERT_TRUE(index_.addListing(pending_, listing({"stdio.h", "zstdio.h"}, {}), none));
    search.update();
    search.waitUntilCaughtUp();
    const auto after = search.results();
    EXPECT_EQ(after->query, before->query);
    EXPECT_EQ(pathsOf(index_, *after),
              (std::vector<std::string>{"include/stdio.h", "pending/stdio.h", "include/bits/stdio.h", "stdio.h.in",
                                        "gstdio.h", "include/ustdio.h", "pending/zstdio.h"}));
}

// Far more matches than any list used to keep: all of them, in order.
TEST_F(IndexSearchTest, EveryMatchIsKept) {
    FolderListing many;
    const uint32_t kMatches = 150000;
    char name[16];
    for (uint32_t i = kMatches; i-- > 0;) {
        std::snprintf(name, sizeof name, "m%06u", i);
        many.files.push_back(FolderListing::Item{1, uint32_t(many.names.size()), 7, false});
        many.names += name;
    }
    uint32_t none = 0;
    ASSERT_TRUE(index_.addListing(pending_, many, none));
    IndexSearch search(index_);
    search.setQuery("m");
    search.waitUntilCaughtUp();
    const auto results = search.results();
    ASSERT_EQ(results->entries.size(), kMatches);
    std::string path;
    bool isFolder = false, known = false;
    uint64_t bytes = 0;
    ASSERT_TRUE(index_.entryFacts(results->entries.front(), path, isFolder, bytes, known));
    EXPECT_EQ(path, "pending/m000000");
    ASSERT_TRUE(index_.entryFacts(results->entries.back(), path, isFolder, bytes, known));
    EXPECT_EQ(path, "pending/m149999");
}

// After the scan, a refresh changes entries already looked at: a name
// written over in place (one file gone, another come: the count is the
// same) or the folder's block moved to the end of the index (longer
// names). Either way the list is made again from the first entry and
// holds what the folder holds now.
TEST_F(IndexSearchTest, ARefreshThatChangesNamesIsSearchedAgain) {
    uint32_t none = 0;
    ASSERT_TRUE(index_.addListing(pending_, listing({}, {}), none));
    index_.finish();
    const uint32_t lib = index_.folderAt("lib/");
    ASSERT_NE(lib, TreeIndex::kNoFolder);
    struct Case {
        const char* query;
        std::vector<std::string> before, after;  // lib/'s files
        std::vector<std::string> foundBefore, foundAfter;
    };
    const std::vector<Case> cases = {
        // In place: as many names, none longer.
        {"libnew*", {"libstdio.so"}, {"libnew.so"}, {}, {"lib/libnew.so"}},
        {"libstdio*", {"libstdio.so"}, {"libnew.so"}, {"lib/libstdio.so"}, {}},
        // Moved to the end of the index: longer names.
        {"much-longer*", {"a.so"}, {"much-longer-than-before.so", "b.so"}, {}, {"lib/much-longer-than-before.so"}},
        {"a.so", {"a.so"}, {"much-longer-than-before.so", "b.so"}, {"lib/a.so"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        ASSERT_TRUE(index_.refreshFolder(lib, listing(c.before, {})));
        IndexSearch search(index_);
        search.setQuery(c.query);
        search.waitUntilCaughtUp();
        EXPECT_EQ(pathsOf(index_, *search.results()), c.foundBefore);
        ASSERT_TRUE(index_.refreshFolder(lib, listing(c.after, {})));
        search.update();
        search.waitUntilCaughtUp();
        EXPECT_EQ(pathsOf(index_, *search.results()), c.foundAfter);
    }
}

}  // namespace
