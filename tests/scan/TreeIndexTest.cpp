// The tree index built by hand, folder by folder as the scan adds them:
// lookups by path, listings in the viewer's shape, totals, the largest
// folders, search, and the refusals that keep it consistent.
#include "scan/TreeIndex.h"

#include "scan/NamePattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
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
        listing.files.push_back(FolderListing::Item{size, uint32_t(listing.names.size()), uint16_t(name.size())});
        listing.names += name;
    }
    for (const std::string& name : folders) {
        listing.folders.push_back(FolderListing::Item{0, uint32_t(listing.names.size()), uint16_t(name.size())});
        listing.names += name;
    }
    return listing;
}

// Entries named like "readme" (any case) that the search can find.
size_t readmeMatches(const TreeIndex& index) {
    std::vector<IndexMatch> matches;
    std::string names;
    index.matchEntries(NamePattern("readme"), 1, 0xFFFFFFF0u, matches, names);
    return matches.size();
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
    index.markNotListed(first + 1, TreeIndex::FolderState::Unreadable, 4096, 4096);
    index.markNotListed(first + 2, TreeIndex::FolderState::Vanished, 4096, 4096);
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
    index.markNotListed(first, TreeIndex::FolderState::Unreadable, 1, 512);
    EXPECT_FALSE(index.addListing(first, makeListing({{"x", 1}}, {}), ignored));
    // A listed folder cannot be marked unread afterwards either.
    add(index, first + 1, makeListing({{"y", 1}}, {}));
    index.markNotListed(first + 1, TreeIndex::FolderState::Vanished, 0, 0);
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
    rootListing.ownDiskBytes = 4096;
    rootListing.files[0].diskBytes = 1024;
    rootListing.files[1].diskBytes = 1024;
    rootListing.linkedFiles = {{0, 77}, {1, 77}};
    const uint32_t first = add(index, TreeIndex::kRootFolder, rootListing);
    index.markNotListed(first, TreeIndex::FolderState::Unreadable, 20, 512);
    index.markNotListed(first + 1, TreeIndex::FolderState::Vanished, 30, 1536);
    FolderListing ok = makeListing({{"f", 3}}, {}, 40);
    ok.ownDiskBytes = 8192;
    ok.files[0].diskBytes = 2048;
    add(index, first + 2, ok);
    index.finish();
    FolderTotals totals;
    ASSERT_TRUE(index.totals(TreeIndex::kRootFolder, totals));
    EXPECT_EQ(totals.bytes, 10u + 1000u + 20u + 40u + 3u);
    EXPECT_EQ(totals.diskBytes, 4096u + 1024u + 512u + 8192u + 2048u);
    EXPECT_EQ(totals.files, 3u);    // the repeated link is still an entry
    EXPECT_EQ(totals.folders, 2u);  // the vanished one is not
    EXPECT_EQ(totals.unreadable, 1u);
    ASSERT_TRUE(index.totals(first, totals));
    EXPECT_EQ(totals.diskBytes, 512u);  // an unreadable folder's own blocks
    // The repeated link still shows its own sizes to whoever looks at it.
    const std::vector<IndexEntryView> children = index.children(TreeIndex::kRootFolder);
    EXPECT_EQ(children[1].size, 1000u);
    EXPECT_EQ(children[1].diskBytes, 1024u);
}

TEST(TreeIndexTest, DiskUsageKeepsWholeBlocksAndSizesPastFourBillionBlocks) {
    // Disk usage is kept in 512-byte blocks, four bytes an entry; from 2 TiB
    // on (2^32 - 1 blocks) the bytes are kept beside, exactly.
    const uint64_t tib = uint64_t(1) << 40;
    struct Case {
        const char* name;
        uint64_t given;
        uint64_t kept;
    };
    const Case cases[] = {
        {"none", 0, 0},
        {"part of a block", 100, 512},
        {"whole blocks", 3 * 512, 3 * 512},
        {"largest in blocks", (uint64_t(0xFFFFFFFEu)) * 512, (uint64_t(0xFFFFFFFEu)) * 512},
        {"two TiB", 2 * tib, 2 * tib},
        {"odd past two TiB", 3 * tib + 7, 3 * tib + 7},
        {"largest", UINT64_MAX, UINT64_MAX},
    };
    TreeIndex index;
    std::vector<std::pair<std::string, uint64_t>> files;
    for (const Case& c : cases) files.emplace_back(c.name, 1);
    FolderListing rootListing = makeListing(files, {"sub"}, 0);
    for (size_t i = 0; i < files.size(); ++i) rootListing.files[i].diskBytes = cases[i].given;
    rootListing.ownDiskBytes = 5 * tib;  // the folder's own entry comes before its files
    const uint32_t sub = add(index, TreeIndex::kRootFolder, rootListing);
    FolderListing subListing = makeListing({{"after", 1}}, {}, 0);
    subListing.files[0].diskBytes = 4 * tib;
    subListing.ownDiskBytes = 512;
    add(index, sub, subListing);

    const std::vector<IndexEntryView> children = index.children(TreeIndex::kRootFolder);
    DirEntryArray listedFiles;
    DirEntryArray listedFolders;
    ASSERT_TRUE(index.listing(TreeIndex::kRootFolder, listedFiles, listedFolders));
    ASSERT_EQ(listedFiles.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(children[i].diskBytes, cases[i].kept) << cases[i].name;
        EXPECT_EQ(listedFiles[i].diskBytes, cases[i].kept) << cases[i].name;
        EXPECT_EQ(listedFiles[i].bytesBy(SizeMeasure::DiskUsage), cases[i].kept) << cases[i].name;
        EXPECT_EQ(listedFiles[i].bytesBy(SizeMeasure::Apparent), 1u) << cases[i].name;
    }
    EXPECT_EQ(listedFolders[0].diskBytes, 0u);   // a subfolder in a listing has no size, as when read
    EXPECT_EQ(children.back().diskBytes, 512u);  // but its own blocks show once it was read
    EXPECT_EQ(index.children(sub)[0].diskBytes, 4 * tib);

    index.finish();
    FolderTotals totals;
    ASSERT_TRUE(index.totals(sub, totals));
    EXPECT_EQ(totals.diskBytes, 4 * tib + 512);
    EXPECT_EQ(totals.bytesBy(SizeMeasure::DiskUsage), 4 * tib + 512);
    EXPECT_EQ(totals.bytesBy(SizeMeasure::Apparent), 1u);
}

// Which folder is credited with a hard link's bytes does not depend on the
// order its folders were read in: the first path in byte order is.
TEST(TreeIndexTest, AHardLinkCountsInItsFirstPathWhateverTheReadingOrder) {
    for (const bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst);
        TreeIndex index;
        const uint32_t first = add(index, TreeIndex::kRootFolder, makeListing({}, {"b", "a"}, 0));
        const uint32_t a = first + 1, b = first;
        FolderListing inA = makeListing({{"y", 500}}, {}, 0);
        FolderListing inB = makeListing({{"x", 500}, {"other", 500}}, {}, 0);
        inA.linkedFiles = {{0, 9}};
        inB.linkedFiles = {{0, 9}, {1, 10}};  // inode 10 has its other links outside the tree
        inA.device = inB.device = 1;
        if (aFirst) add(index, a, inA);
        add(index, b, inB);
        if (!aFirst) add(index, a, inA);
        index.finish();
        FolderTotals totals;
        ASSERT_TRUE(index.totals(a, totals));
        EXPECT_EQ(totals.bytes, 500u);
        ASSERT_TRUE(index.totals(b, totals));
        EXPECT_EQ(totals.bytes, 500u);  // "other" only
        ASSERT_TRUE(index.totals(TreeIndex::kRootFolder, totals));
        EXPECT_EQ(totals.bytes, 1000u);
    }
}

TEST(TreeIndexTest, LargestFoldersComeBiggestFirstWithTiesByPath) {
    // Apparent: b 50, a 50, c 70, c/inner 70. On disk: b 4096, a 512, c and
    // c/inner 1024 (c/inner's file is sparse).
    TreeIndex index;
    const uint32_t first = add(index, TreeIndex::kRootFolder, makeListing({}, {"b", "a", "c"}, 0));
    FolderListing b = makeListing({{"f", 50}}, {}, 0);
    b.files[0].diskBytes = 4096;
    add(index, first, b);
    FolderListing a = makeListing({{"f", 50}}, {}, 0);
    a.files[0].diskBytes = 512;
    add(index, first + 1, a);
    const uint32_t inner = add(index, first + 2, makeListing({}, {"inner"}, 0));
    FolderListing innerListing = makeListing({{"f", 70}}, {}, 0);
    innerListing.files[0].diskBytes = 1024;
    add(index, inner, innerListing);
    EXPECT_TRUE(index.largestFolders(3).empty());  // not before the totals exist
    index.finish();
    const auto pathsOf = [&index](const std::vector<uint32_t>& ids) {
        std::vector<std::string> paths;
        for (uint32_t id : ids) paths.push_back(index.pathOf(id));
        return paths;
    };
    EXPECT_EQ(pathsOf(index.largestFolders(3)), (std::vector<std::string>{"c/", "c/inner/", "a/"}));
    EXPECT_EQ(pathsOf(index.largestFolders(3, SizeMeasure::DiskUsage)),
              (std::vector<std::string>{"b/", "c/", "c/inner/"}));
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

namespace {

FolderTotals totalsOf(const TreeIndex& index, uint32_t folder) {
    FolderTotals totals;
    EXPECT_TRUE(index.totals(folder, totals));
    return totals;
}

std::vector<std::string> namesOf(const TreeIndex& index, uint32_t folder) {
    std::vector<std::string> names;
    for (const IndexEntryView& view : index.children(folder)) names.push_back(view.name);
    return names;
}

}  // namespace

// A refresh writes the folder's entries in place when they fit and appends
// them when they do not; either way the listing, the search and every
// total above follow, and the subfolders below keep their ids and totals.
TEST(TreeIndexTest, RefreshedFolderChangesItsEntriesAndEveryTotalAbove) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, uint64_t>> files;  // sub/'s files after the change
        std::vector<std::string> names;                       // sub/'s entries then
        int64_t bytes;                                        // change of every total above
        int64_t files_;
        size_t readmes;  // search hits of "readme": sub/readme while it is there, and deep's
    };
    const std::vector<Case> cases = {
        {"deleted", {}, {"deep"}, -5, -1, 1},
        {"shrunk", {{"readme", 2}}, {"readme", "deep"}, -3, 0, 2},
        {"grown and created (appended)",
         {{"readme", 50}, {"a-much-longer-name.bin", 1000}},
         {"readme", "a-much-longer-name.bin", "deep"},
         45 + 1000,
         1,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallTree tree;
        tree.index.finish();
        const FolderTotals rootBefore = totalsOf(tree.index, TreeIndex::kRootFolder);
        const FolderTotals subBefore = totalsOf(tree.index, tree.sub);
        const size_t entriesBefore = tree.index.entryCount();
        ASSERT_TRUE(tree.index.refreshFolder(tree.sub, makeListing(c.files, {"deep"}, 200)));
        EXPECT_EQ(namesOf(tree.index, tree.sub), c.names);
        EXPECT_EQ(int64_t(totalsOf(tree.index, TreeIndex::kRootFolder).bytes), int64_t(rootBefore.bytes) + c.bytes);
        EXPECT_EQ(int64_t(totalsOf(tree.index, tree.sub).bytes), int64_t(subBefore.bytes) + c.bytes);
        EXPECT_EQ(int64_t(totalsOf(tree.index, TreeIndex::kRootFolder).files), int64_t(rootBefore.files) + c.files_);
        EXPECT_EQ(int64_t(tree.index.entryCount()), int64_t(entriesBefore) + c.files_);
        // Below and beside it nothing moved.
        EXPECT_EQ(tree.index.folderAt("sub/deep/"), tree.deep);
        EXPECT_EQ(totalsOf(tree.index, tree.deep).bytes, 400u + 7u);
        EXPECT_EQ(namesOf(tree.index, tree.deep), std::vector<std::string>{"README.md"});
        EXPECT_EQ(tree.index.pathOf(tree.deep), "sub/deep/");
        // Search sees what is there now, and nothing written over.
        EXPECT_EQ(readmeMatches(tree.index), c.readmes);
    }
}

TEST(TreeIndexTest, RefreshWithoutASubfolderTakesAllBelowItOutOfTheTotals) {
    SmallTree tree;
    tree.index.finish();
    const FolderTotals before = totalsOf(tree.index, TreeIndex::kRootFolder);
    ASSERT_TRUE(tree.index.refreshFolder(TreeIndex::kRootFolder,
                                         makeListing({{"a.txt", 10}, {"Zeta", 6000000000ull}}, {"Docs"}, 100)));
    const FolderTotals after = totalsOf(tree.index, TreeIndex::kRootFolder);
    EXPECT_EQ(after.bytes, before.bytes - (200 + 5 + 400 + 7));
    EXPECT_EQ(after.files, before.files - 2);
    EXPECT_EQ(after.folders, before.folders - 2);
    EXPECT_EQ(namesOf(tree.index, TreeIndex::kRootFolder), (std::vector<std::string>{"a.txt", "Zeta", "Docs"}));
    EXPECT_EQ(tree.index.folderAt("sub/"), TreeIndex::kNoFolder);
    EXPECT_EQ(tree.index.folderAt("Docs/"), tree.docs);
    EXPECT_EQ(readmeMatches(tree.index), 0u);
    EXPECT_EQ(tree.index.entryCount(), 3u);  // a.txt, Zeta, Docs
}

TEST(TreeIndexTest, RefreshIsRefusedBeforeTheTotalsAndForFoldersNotListed) {
    SmallTree tree;
    EXPECT_FALSE(tree.index.refreshFolder(tree.sub, makeListing({}, {"deep"})));  // not finished
    EXPECT_EQ(namesOf(tree.index, tree.sub), (std::vector<std::string>{"readme", "deep"}));
    TreeIndex unread;
    unread.finish();
    EXPECT_FALSE(unread.refreshFolder(TreeIndex::kRootFolder, makeListing({{"x", 1}}, {})));
    EXPECT_FALSE(unread.refreshFolder(7, makeListing({{"x", 1}}, {})));
}

TEST(TreeIndexTest, RefreshMovesDiskUsageUpInWholeBlocks) {
    SmallTree tree;
    tree.index.finish();
    const uint64_t rootBefore = totalsOf(tree.index, TreeIndex::kRootFolder).diskBytes;
    FolderListing listing = makeListing({{"readme", 5}}, {"deep"}, 200);
    listing.files[0].diskBytes = 1000;  // 2 blocks
    listing.ownDiskBytes = 4096;
    ASSERT_TRUE(tree.index.refreshFolder(tree.sub, listing));
    EXPECT_EQ(totalsOf(tree.index, tree.sub).diskBytes, totalsOf(tree.index, tree.deep).diskBytes + 1024 + 4096);
    EXPECT_EQ(totalsOf(tree.index, TreeIndex::kRootFolder).diskBytes, rootBefore + 1024 + 4096);
    EXPECT_EQ(tree.index.children(tree.sub)[0].diskBytes, 1024u);
    // Gone again: back to where it was.
    ASSERT_TRUE(tree.index.refreshFolder(tree.sub, makeListing({{"readme", 5}}, {"deep"}, 200)));
    EXPECT_EQ(totalsOf(tree.index, TreeIndex::kRootFolder).diskBytes, rootBefore);
}

// A subfolder made since the scan comes in with what was read below it:
// its path leads to it, its totals and every total above count it, the
// search finds its entries, and the subfolders that were there keep their
// paths, listings and totals under their new ids. Taken out again, every
// total is back where it was. A new folder no read reached counts its own
// size, as an unreadable one.
TEST(TreeIndexTest, ASubfolderMadeSinceTheScanComesInWithEverythingBelowIt) {
    SmallTree tree;
    tree.index.finish();
    const FolderTotals rootBefore = totalsOf(tree.index, TreeIndex::kRootFolder);
    const FolderTotals subBefore = totalsOf(tree.index, tree.sub);
    SubtreeListing added;
    added.folders.resize(3);
    // sub/new/: readme.new (30), inner/, locked/   sub/new/inner/: x (40)   locked/: not read
    added.folders[0].listed = true;
    added.folders[0].listing = makeListing({{"readme.new", 30}}, {"inner", "locked"}, 500);
    added.folders[1].listed = true;
    added.folders[1].listing = makeListing({{"x", 40}}, {}, 600);
    added.folders[2].listing = makeListing({}, {}, 700);
    ASSERT_TRUE(tree.index.refreshFolder(tree.sub, makeListing({{"readme", 5}}, {"new", "deep"}, 200), &added));

    EXPECT_EQ(namesOf(tree.index, tree.sub), (std::vector<std::string>{"readme", "deep", "new"}));
    const uint32_t made = tree.index.folderAt("sub/new/");
    ASSERT_NE(made, TreeIndex::kNoFolder);
    EXPECT_EQ(tree.index.pathOf(made), "sub/new/");
    EXPECT_EQ(namesOf(tree.index, made), (std::vector<std::string>{"readme.new", "inner", "locked"}));
    const FolderTotals below = totalsOf(tree.index, made);
    EXPECT_EQ(below.bytes, 500u + 30 + 600 + 40 + 700);
    EXPECT_EQ(below.files, 2u);
    EXPECT_EQ(below.folders, 2u);
    EXPECT_EQ(below.unreadable, 1u);
    EXPECT_EQ(tree.index.state(tree.index.folderAt("sub/new/locked/")), TreeIndex::FolderState::Unreadable);
    for (const uint32_t folder : {uint32_t(TreeIndex::kRootFolder), tree.index.folderAt("sub/")}) {
        const FolderTotals now = totalsOf(tree.index, folder);
        const FolderTotals& was = folder == TreeIndex::kRootFolder ? rootBefore : subBefore;
        EXPECT_EQ(now.bytes, was.bytes + below.bytes);
        EXPECT_EQ(now.files, was.files + 2);
        EXPECT_EQ(now.folders, was.folders + 3);
        EXPECT_EQ(now.unreadable, was.unreadable + 1);
    }
    // The subfolder that was there: same path, listing and totals.
    const uint32_t deep = tree.index.folderAt("sub/deep/");
    ASSERT_NE(deep, TreeIndex::kNoFolder);
    EXPECT_EQ(tree.index.pathOf(deep), "sub/deep/");
    EXPECT_EQ(namesOf(tree.index, deep), std::vector<std::string>{"README.md"});
    EXPECT_EQ(totalsOf(tree.index, deep).bytes, 400u + 7u);
    EXPECT_EQ(readmeMatches(tree.index), 3u) << "sub/readme, README.md and readme.new";
    const std::vector<uint32_t> largest = tree.index.largestFolders(10, SizeMeasure::Apparent, 2);
    EXPECT_NE(std::find(largest.begin(), largest.end(), made), largest.end());
    EXPECT_EQ(std::find(largest.begin(), largest.end(), tree.index.folderAt("sub/new/inner/")), largest.end())
        << "three levels down";

    // Gone again: every total as before.
    ASSERT_TRUE(tree.index.refreshFolder(tree.sub, makeListing({{"readme", 5}}, {"deep"}, 200)));
    EXPECT_EQ(tree.index.folderAt("sub/new/"), TreeIndex::kNoFolder);
    const FolderTotals rootAfter = totalsOf(tree.index, TreeIndex::kRootFolder);
    EXPECT_EQ(rootAfter.bytes, rootBefore.bytes);
    EXPECT_EQ(rootAfter.files, rootBefore.files);
    EXPECT_EQ(rootAfter.folders, rootBefore.folders);
    EXPECT_EQ(rootAfter.unreadable, rootBefore.unreadable);
    EXPECT_EQ(readmeMatches(tree.index), 2u);

    // Without a read below it: its own size, unreadable.
    ASSERT_TRUE(tree.index.refreshFolder(tree.sub, makeListing({{"readme", 5}}, {"deep", "bare"}, 200)));
    const uint32_t bare = tree.index.folderAt("sub/bare/");
    ASSERT_NE(bare, TreeIndex::kNoFolder);
    EXPECT_EQ(tree.index.state(bare), TreeIndex::FolderState::Unreadable);
    EXPECT_EQ(totalsOf(tree.index, TreeIndex::kRootFolder).folders, rootBefore.folders + 1);
}

// Refreshes that do not fit in place leave dead blocks behind; once they
// have appended as many records as the index held, the dead ones go: the
// index then holds exactly the records a scan of the tree as it is now
// would give, and every lookup (paths, listings, totals, disk usage past
// 2 TiB, search) answers as that scan's index does.
// The scan's memory bound holds after the scan too: a refresh whose block
// cannot be written in place and would take the index past it is refused,
// and the folder keeps what it had; without the bound the same one is taken.
TEST(TreeIndexTest, ARefreshPastTheMemoryBoundIsNotTaken) {
    std::vector<std::pair<std::string, uint64_t>> files, longer;
    for (int i = 0; i < 5000; ++i) {
        files.emplace_back("f" + std::to_string(i), 1);
        longer.emplace_back("f" + std::to_string(i) + "-a-longer-name", 2);
    }
    TreeIndex index;
    const uint32_t first = add(index, TreeIndex::kRootFolder, makeListing({}, {"big"}, 10));
    add(index, first, makeListing(files, {}, 100));
    index.finish();
    const uint32_t big = index.folderAt("big/");
    ASSERT_NE(big, TreeIndex::kNoFolder);
    const size_t bytes = index.memoryBytes();
    index.setMemoryLimit(bytes + 1000);  // room for a few records, not for the block

    EXPECT_FALSE(index.refreshFolder(big, makeListing(longer, {}, 100)));
    EXPECT_LE(index.memoryBytes(), bytes + 1000);
    EXPECT_EQ(totalsOf(index, big).bytes, 100u + 5000u);
    EXPECT_EQ(namesOf(index, big).front(), "f0");
    EXPECT_FALSE(index.memoryShort());
    // One that fits where the old block was needs no more memory.
    EXPECT_TRUE(index.refreshFolder(big, makeListing({{"f0", 7}}, {}, 100)));
    EXPECT_EQ(totalsOf(index, big).bytes, 107u);

    index.setMemoryLimit(SIZE_MAX);
    EXPECT_TRUE(index.refreshFolder(big, makeListing(longer, {}, 100)));
    EXPECT_EQ(totalsOf(index, big).bytes, 100u + 10000u);
}

TEST(TreeIndexTest, DeadBlocksGoOnceRefreshesAppendedAsManyAgain) {
    auto bigListing = [](const std::string& suffix) {
        std::vector<std::pair<std::string, uint64_t>> files;
        for (int i = 0; i < 5000; ++i) files.emplace_back("f" + std::to_string(i) + suffix, uint64_t(i));
        return makeListing(files, {}, 100);
    };
    auto build = [&](TreeIndex& index, const FolderListing& big) {
        const uint32_t first = add(index, TreeIndex::kRootFolder, makeListing({}, {"big", "other"}, 10));
        add(index, first, big);
        FolderListing other = makeListing({{"huge", 3000000000000ull}}, {"inner"}, 20);
        other.files[0].diskBytes = 3000000000000ull;  // past 2 TiB: kept exactly
        const uint32_t inner = add(index, first + 1, other);
        add(index, inner, makeListing({{"readme", 7}}, {}, 30));
        index.finish();
    };
    TreeIndex index;
    build(index, bigListing(""));
    const uint32_t big = index.folderAt("big/");
    ASSERT_NE(big, TreeIndex::kNoFolder);
    // Longer names each time: the block never fits where it was.
    ASSERT_TRUE(index.refreshFolder(big, bigListing("-once")));
    ASSERT_TRUE(index.refreshFolder(big, bigListing("-twice-over")));

    TreeIndex fresh;
    build(fresh, bigListing("-twice-over"));
    EXPECT_EQ(index.entryEnd(), fresh.entryEnd());
    EXPECT_EQ(index.entryCount(), fresh.entryCount());
    for (const char* path : {"", "big/", "other/", "other/inner/"}) {
        SCOPED_TRACE(path);
        const uint32_t id = index.folderAt(path);
        ASSERT_NE(id, TreeIndex::kNoFolder);
        EXPECT_EQ(index.pathOf(id), path);
        EXPECT_EQ(namesOf(index, id), namesOf(fresh, fresh.folderAt(path)));
        const FolderTotals got = totalsOf(index, id), want = totalsOf(fresh, fresh.folderAt(path));
        EXPECT_EQ(got.bytes, want.bytes);
        EXPECT_EQ(got.diskBytes, want.diskBytes);
        EXPECT_EQ(got.files, want.files);
        EXPECT_EQ(got.folders, want.folders);
    }
    EXPECT_EQ(index.children(index.folderAt("other/"))[0].diskBytes, 3000000000000ull);
    EXPECT_EQ(readmeMatches(index), 1u);
    std::vector<IndexMatch> matches;
    std::string names;
    index.matchEntries(NamePattern("-twice-over"), 1, 0xFFFFFFF0u, matches, names);
    EXPECT_EQ(matches.size(), 5000u);
    index.matchEntries(NamePattern("-once"), 1, 0xFFFFFFF0u, matches, names);
    EXPECT_EQ(matches.size(), 5000u) << "nothing of the first refresh";
}
