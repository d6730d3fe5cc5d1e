// The tree index built by hand, folder by folder as the scan adds them:
// lookups by path, listings in the viewer's shape, totals, the largest
// folders, search, and the refusals that keep it consistent.
#include "scan/TreeIndex.h"

#include "scan/NamePattern.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// One folder's listing: files as (name, size), subfolders by name.
FolderListing makeListing(const std::vector<std::pair<std::string, uint64_t>>& files,
                          const std::vector<std::string>& folders, uint64_t ownSize = 4096) {
    FolderListing listing;
    listing.ownSize = ownSize;
    for (const auto& [name, size] : files) {
        listing.files.push_back(
            FolderListing::Item{size, uint32_t(listing.names.size()), uint16_t(name.size()), false});
        listing.names += name;
    }
    for (const std::string& name : folders) {
        listing.folders.push_back(FolderListing::Item{0, uint32_t(listing.names.size()), uint16_t(name.size()), false});
        listing.names += name;
    }
    return listing;
}

uint32_t add(TreeIndex& index, uint32_t folder, const FolderListing& listing) {
    uint32_t first = TreeIndex::kNoFolder;
    EXPECT_TRUE(index.addListing(folder, listing, first));
    return first;
}

// root/: a.txt (10), Zeta (6000000000, beyond 32 bits), sub/, Docs/
// root/sub/: readme (5), deep/
// root/sub/deep/: README.md (7)
// root/Docs/: nothing
struct SmallTree {
    TreeIndex index;
    uint32_t sub = 0, docs = 0, deep = 0;
    SmallTree() {
        const uint32_t first = add(index, TreeIndex::kRootFolder,
                                   makeListing({{"a.txt", 10}, {"Zeta", 6000000000ull}}, {"sub", "Docs"}, 100));
        sub = first;
        docs = first + 1;
        deep = add(index, sub, makeListing({{"readme", 5}}, {"deep"}, 200));
        add(index, docs, makeListing({}, {}, 300));
        add(index, deep, makeListing({{"README.md", 7}}, {}, 400));
    }
};

}  // namespace

TEST(TreeIndexTest, FolderLookupsByPathFollowTheListings) {
    SmallTree tree;
    const TreeIndex& index = tree.index;
    struct Case {
        const char* path;
        uint32_t expected;
    };
    const Case cases[] = {
        {"", TreeIndex::kRootFolder},
        {"./", TreeIndex::kRootFolder},
        {"sub", tree.sub},
        {"sub/", tree.sub},
        {"sub//deep/", tree.deep},
        {"./sub/./deep", tree.deep},
        {"Docs/", tree.docs},
        {"docs/", TreeIndex::kNoFolder},   // names keep their case
        {"a.txt/", TreeIndex::kNoFolder},  // a file is no folder
        {"sub/../Docs/", TreeIndex::kNoFolder},
        {"missing/", TreeIndex::kNoFolder},
        {"sub/deep/more/", TreeIndex::kNoFolder},
    };
    for (const Case& c : cases) EXPECT_EQ(index.folderAt(c.path), c.expected) << c.path;
    EXPECT_EQ(index.pathOf(tree.deep), "sub/deep/");
    EXPECT_EQ(index.pathOf(TreeIndex::kRootFolder), "");
    EXPECT_EQ(index.folderCount(), 4u);
    EXPECT_EQ(index.entryCount(), 7u);
}

TEST(TreeIndexTest, ListingHasTheReadersShapeAndOrder) {
    SmallTree tree;
    DirEntryArray files;
    DirEntryArray folders;
    ASSERT_TRUE(tree.index.listing(TreeIndex::kRootFolder, files, folders));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "a.txt");
    EXPECT_EQ(files[0].size, 10u);
    EXPECT_EQ(files[1].name, "Zeta");
    EXPECT_EQ(files[1].size, 6000000000ull);  // whole, past 32 bits
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].name, "sub");
    EXPECT_EQ(folders[1].name, "Docs");

    const std::vector<IndexEntryView> children = tree.index.children(TreeIndex::kRootFolder);
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[1].size, 6000000000ull);  // whole sizes here
    EXPECT_TRUE(children[3].folder);
    EXPECT_EQ(children[3].folderId, tree.docs);
    EXPECT_EQ(children[2].size, 200u);  // a subfolder's own size once it was read
}

TEST(TreeIndexTest, UnlistedFoldersLeaveTheOutputsAlone) {
    TreeIndex index;
    const uint32_t first = add(index, TreeIndex::kRootFolder, makeListing({}, {"pending", "locked", "gone"}));
    index.markNotListed(first + 1, TreeIndex::FolderState::Unreadable, 4096);
    index.markNotListed(first + 2, TreeIndex::FolderState::Vanished, 4096);
    for (uint32_t id : {first, first + 1, first + 2, uint32_t(99)}) {
        DirEntryArray files{DirEntry{"untouched", 1}};
        DirEntryArray folders{DirEntry{"untouched", 1}};
        EXPECT_FALSE(index.listing(id, files, folders)) << id;
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].name, "untouched");
        EXPECT_EQ(folders.size(), 1u);
        EXPECT_TRUE(index.children(id).empty());
    }
    EXPECT_EQ(index.state(first), TreeIndex::FolderState::Pending);
    EXPECT_EQ(index.state(first + 1), TreeIndex::FolderState::Unreadable);
    EXPECT_EQ(index.state(first + 2), TreeIndex::FolderState::Vanished);
    EXPECT_EQ(index.folderAt("pending/x/"), TreeIndex::kNoFolder);  // nothing below an unread folder
}

TEST(TreeIndexTest, AFolderIsAddedOnceAndOnlyWhenPending) {
    TreeIndex index;
    const uint32_t first = add(index, TreeIndex::kRootFolder, makeListing({}, {"a", "b"}));
    uint32_t ignored = 0;
    EXPECT_FALSE(index.addListing(TreeIndex::kRootFolder, makeListing({{"x", 1}}, {}), ignored));
    EXPECT_FALSE(index.addListing(77, makeListing({{"x", 1}}, {}), ignored));
    index.markNotListed(first, TreeIndex::FolderState::Unreadable, 1);
    EXPECT_FALSE(index.addListing(first, makeListing({{"x", 1}}, {}), ignored));
    // A listed folder cannot be marked unread afterwards either.
    add(index, first + 1, makeListing({{"y", 1}}, {}));
    index.markNotListed(first + 1, TreeIndex::FolderState::Vanished, 0);
    EXPECT_EQ(index.state(first + 1), TreeIndex::FolderState::Listed);
    EXPECT_EQ(index.entryCount(), 3u);
}

TEST(TreeIndexTest, TotalsAddUpEveryLevelOnlyAfterFinish) {
    SmallTree tree;
    FolderTotals totals;
    EXPECT_FALSE(tree.index.totals(TreeIndex::kRootFolder, totals));
    tree.index.finish();
    ASSERT_TRUE(tree.index.totals(TreeIndex::kRootFolder, totals));
    EXPECT_EQ(totals.bytes, 100u + 10u + 6000000000ull + 200u + 5u + 300u + 400u + 7u);
    EXPECT_EQ(totals.files, 4u);
    EXPECT_EQ(totals.folders, 3u);
    EXPECT_EQ(totals.unreadable, 0u);
    ASSERT_TRUE(tree.index.totals(tree.sub, totals));
    EXPECT_EQ(totals.bytes, 200u + 5u + 400u + 7u);
    EXPECT_EQ(totals.files, 2u);
    EXPECT_EQ(totals.folders, 1u);
    EXPECT_FALSE(tree.index.totals(1234, totals));
}

TEST(TreeIndexTest, TotalsCountRepeatedHardLinksOnceAndSkipVanishedFolders) {
    TreeIndex index;
    FolderListing rootListing = makeListing({{"first", 1000}, {"again", 1000}}, {"locked", "gone", "ok"}, 10);
    rootListing.files[1].repeatLink = true;
    const uint32_t first = add(index, TreeIndex::kRootFolder, rootListing);
    index.markNotListed(first, TreeIndex::FolderState::Unreadable, 20);
    index.markNotListed(first + 1, TreeIndex::FolderState::Vanished, 30);
    add(index, first + 2, makeListing({{"f", 3}}, {}, 40));
    index.finish();
    FolderTotals totals;
    ASSERT_TRUE(index.totals(TreeIndex::kRootFolder, totals));
    EXPECT_EQ(totals.bytes, 10u + 1000u + 20u + 40u + 3u);
    EXPECT_EQ(totals.files, 3u);    // the repeated link is still an entry
    EXPECT_EQ(totals.folders, 2u);  // the vanished one is not
    EXPECT_EQ(totals.unreadable, 1u);
    // The repeated link still shows its own size to whoever looks at it.
    EXPECT_EQ(index.children(TreeIndex::kRootFolder)[1].size, 1000u);
}

TEST(TreeIndexTest, LargestFoldersComeBiggestFirstWithTiesByPath) {
    TreeIndex index;
    const uint32_t first = add(index, TreeIndex::kRootFolder, makeListing({}, {"b", "a", "c"}, 0));
    add(index, first, makeListing({{"f", 50}}, {}, 0));      // b: 50
    add(index, first + 1, makeListing({{"f", 50}}, {}, 0));  // a: 50
    const uint32_t inner = add(index, first + 2, makeListing({}, {"inner"}, 0));
    add(index, inner, makeListing({{"f", 70}}, {}, 0));  // c: 70, c/inner: 70
    EXPECT_TRUE(index.largestFolders(3).empty());        // not before the totals exist
    index.finish();
    std::vector<std::string> paths;
    for (uint32_t id : index.largestFolders(3)) paths.push_back(index.pathOf(id));
    EXPECT_EQ(paths, (std::vector<std::string>{"c/", "c/inner/", "a/"}));
    EXPECT_EQ(index.largestFolders(20).size(), 4u);
}

// The search's raw matches: every entry the pattern matches, with the
// rank, depth and path length the match order needs, from any entry on.
TEST(TreeIndexTest, MatchEntriesGivesWhatTheOrderNeeds) {
    SmallTree tree;
    std::vector<IndexMatch> matches;
    std::string names;
    const uint32_t end = tree.index.matchEntries(NamePattern("readme"), 1, 1000, matches, names);
    EXPECT_EQ(end, tree.index.entryCount() + 1);
    ASSERT_EQ(matches.size(), 2u);
    std::vector<std::string> paths;
    for (const IndexMatch& m : matches) {
        std::string path;
        bool isFolder = true, known = false;
        uint64_t bytes = 0;
        ASSERT_TRUE(tree.index.entryFacts(m.entry, path, isFolder, bytes, known));
        EXPECT_FALSE(isFolder);
        EXPECT_TRUE(known);
        EXPECT_EQ(m.pathLength, path.size()) << path;
        EXPECT_EQ(names.substr(m.nameOffset, m.nameLength), path.substr(path.rfind('/') + 1));
        paths.push_back(path + " rank " + std::to_string(m.rank) + " depth " + std::to_string(m.depth) + " " +
                        std::to_string(bytes));
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"sub/readme rank 0 depth 1 5", "sub/deep/README.md rank 1 depth 2 7"}));

    // Folders: their "/" counts in the path; their bytes are the total once finished.
    matches.clear();
    tree.index.matchEntries(NamePattern("d*"), 1, 1000, matches, names);
    ASSERT_EQ(matches.size(), 2u);
    std::string path;
    bool isFolder = false, known = true;
    uint64_t bytes = 1;
    ASSERT_TRUE(tree.index.entryFacts(matches[0].entry, path, isFolder, bytes, known));
    EXPECT_EQ(path, "Docs/");
    EXPECT_EQ(matches[0].pathLength, 5u);
    EXPECT_TRUE(isFolder);
    EXPECT_FALSE(known) << "no total before finish()";
    tree.index.finish();
    ASSERT_TRUE(tree.index.entryFacts(matches[1].entry, path, isFolder, bytes, known));
    EXPECT_EQ(path, "sub/deep/");
    EXPECT_TRUE(known);
    EXPECT_EQ(bytes, 407u);

    // From the middle on, in chunks: the same matches, none twice.
    matches.clear();
    uint32_t from = 1;
    while (from <= tree.index.entryCount()) from = tree.index.matchEntries(NamePattern("e"), from, 2, matches, names);
    EXPECT_EQ(matches.size(), 4u);  // Zeta, readme, deep/, README.md
    EXPECT_FALSE(tree.index.entryFacts(0, path, isFolder, bytes, known)) << "the root is no match";
    EXPECT_FALSE(tree.index.entryFacts(999, path, isFolder, bytes, known));
}

TEST(TreeIndexTest, RecordsStaySmall) {
    // 1,000 folders of 20 files with 12-byte names: records, names and the
    // per-folder lookup table, counted with their capacity after finish().
    TreeIndex index;
    std::vector<std::string> folderNames;
    for (int i = 0; i < 1000; ++i) folderNames.push_back("folder_" + std::to_string(10000 + i));
    const uint32_t first = add(index, TreeIndex::kRootFolder, makeListing({}, folderNames));
    for (uint32_t id = first; id < first + 1000; ++id) {
        std::vector<std::pair<std::string, uint64_t>> files;
        for (int f = 0; f < 20; ++f) files.emplace_back("file_" + std::to_string(1000000 + f), 1);
        add(index, id, makeListing(files, {}));
    }
    index.finish();
    const double perEntry = double(index.memoryBytes()) / double(index.entryCount());
    EXPECT_LT(perEntry, 40.0);
}
