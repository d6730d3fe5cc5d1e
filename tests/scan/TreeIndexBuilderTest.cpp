// The depth-first bulk build of the index against the scan's own way of
// filling it (one folder's listing at a time, parents first), on made-up
// trees with files and subfolders interleaved, empty and unreadable
// folders, hard links across folders, disk usage past the per-entry range
// and a deep chain: both indexes must answer every question alike.
#include "scan/TreeIndexBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "scan/FolderListing.h"
#include "scan/NamePattern.h"
#include "scan/TreeIndex.h"

namespace {

// Both ways of filling the index give this one device for every file, so two files with the same
// inode number also agree on the device.
const uint64_t kDevice = 7;

// The tree that both builds are fed from. Children are held by value, so adding to a list may move
// the nodes in it and make pointers to them stale. For a folder, size and diskBytes are its own
// figures, without its contents; links stays 0 for a file that is not hard-linked.
struct Node {
    std::string name;
    bool folder = false;
    bool unreadable = false;
    uint64_t size = 0, diskBytes = 0, inode = 0;
    uint32_t links = 0;
    std::vector<Node> children;  // files and folders mixed, as a saved scan lists them
};

// A tree of about `entries` entries from a fixed seed; every 50th file is
// one of a few hard-linked inodes, every 97th is past 2 TiB on disk.
Node madeTree(uint32_t seed, int entries) {
    std::mt19937 random(seed);
    Node root;
    root.folder = true;
    root.size = 4096;
    root.diskBytes = 4096;
    std::vector<Node*> folders{&root};
    int made = 0;
    while (made < entries) {
        // The root is gathered first each time, so the list is never empty and the remainder is
        // never taken by zero.
        Node& parent = *folders[random() % folders.size()];
        Node node;
        // The running number keeps siblings' names apart, the first letter decides the kind of
        // entry, and the ".x" endings are what expectAlike searches for.
        node.name = (random() % 3 == 0 ? "d" : "f") + std::to_string(made) + (random() % 2 ? ".x" : "");
        node.folder = node.name[0] == 'd';
        if (node.folder) {
            node.size = 4096;
            node.diskBytes = 4096;
            node.unreadable = random() % 11 == 0;
        } else {
            node.size = random() % 100000;
            // Rounded up to whole 4096-byte blocks: 5000 bytes give (5000 + 4095) / 4096 = 2
            // blocks, 8192 bytes, and an empty file gives 0.
            node.diskBytes = (node.size + 4095) / 4096 * 4096;
            if (made % 97 == 0) node.diskBytes = (uint64_t(3) << 40) + 512 * (random() % 5);
            if (made % 50 == 0) {
                // Inodes 1000 to 1003. The link count is worked out from the inode, so all entries
                // of one inode state the same count: 1000 gives 2 + 1 = 3, 1001 gives 4. Their
                // sizes are drawn separately, so crediting a different one of the links would
                // generally change the totals.
                node.inode = 1000 + random() % 4;
                node.links = 2 + node.inode % 3;
            }
        }
        // Counted before the skip below, so a dropped entry uses up its number too: the loop is
        // sure to end, and the tree may hold fewer than `entries` entries besides the chain.
        ++made;
        // An unreadable folder mostly stays empty, as a scan leaves it.
        if (parent.unreadable && random() % 4 != 0) continue;
        parent.children.push_back(node);
        // Pointers into a grown list of children are stale: gathered again.
        folders.clear();
        {
            std::vector<Node*> stack{&root};
            while (!stack.empty()) {
                Node* at = stack.back();
                stack.pop_back();
                folders.push_back(at);
                for (Node& child : at->children)
                    if (child.folder) stack.push_back(&child);
            }
        }
    }
    // A chain 200 folders deep below the root.
    Node* at = &root;
    for (int level = 0; level < 200; ++level) {
        Node link;
        link.name = "deep" + std::to_string(level) + (level % 2 ? ".x" : "");
        link.folder = true;
        link.size = 4096;
        at->children.push_back(link);
        // Taken after the push, which may have moved the list. The pointer then stays good,
        // because this list does not grow again; only the new folder's own list does.
        at = &at->children.back();
    }
    return root;
}

// Walks the tree depth first, with one closeFolder for each folder opened, after all its children.
// A failed ASSERT_TRUE leaves only the current call, so the callers further up carry on with their
// remaining children.
void handOver(const Node& node, TreeIndexBuilder& builder) {
    ASSERT_TRUE(builder.openFolder(node.name, node.size, node.diskBytes, node.unreadable));
    for (const Node& child : node.children) {
        if (child.folder)
            handOver(child, builder);
        else
            ASSERT_TRUE(builder.addFile(child.name, child.size, child.diskBytes, child.links, child.inode, kDevice));
    }
    builder.closeFolder();
}

// The scan's way: breadth first, one listing a folder.
void addByListings(const Node& root, TreeIndex& index) {
    // Each folder waits with the id the index gave it when its parent was listed, which is why a
    // parent has to be added before its subfolders.
    std::deque<std::pair<const Node*, uint32_t>> queue{{&root, TreeIndex::kRootFolder}};
    FolderListing listing;
    while (!queue.empty()) {
        const auto [node, id] = queue.front();
        queue.pop_front();
        listing.clear();
        listing.ownSize = node->size;
        listing.ownDiskBytes = node->diskBytes;
        listing.device = kDevice;
        std::vector<const Node*> subfolders;
        for (const Node& child : node->children) {
            FolderListing::Item item;
            // The offset is read before the name is appended, so it points at the name's first
            // byte in the shared text.
            item.nameOffset = uint32_t(listing.names.size());
            item.nameLength = uint16_t(child.name.size());
            listing.names += child.name;
            if (child.folder) {
                // Only the name is filled in for a subfolder; its own sizes arrive later, as
                // ownSize and ownDiskBytes of its own listing or through markNotListed.
                listing.folders.push_back(item);
                subfolders.push_back(&child);
                continue;
            }
            item.size = child.size;
            item.diskBytes = child.diskBytes;
            item.links = child.links;
            item.inode = child.inode;
            // The position is taken before the push below, so it is the index this file is about
            // to get.
            if (child.links > 1) listing.linkedFiles.emplace_back(uint32_t(listing.files.size()), child.inode);
            listing.files.push_back(item);
        }
        // An unreadable folder that did get children is listed like any other and its mark is not
        // passed on. The builder is told of the mark in both cases and must still arrive at the
        // same state.
        if (node->unreadable && node->children.empty()) {
            index.markNotListed(id, TreeIndex::FolderState::Unreadable, node->size, node->diskBytes);
            continue;
        }
        uint32_t first = 0;
        ASSERT_TRUE(index.addListing(id, listing, first));
        // Subfolders were gathered in the order of listing.folders, and their ids run on from
        // `first`: the third one has id first + 2.
        for (size_t i = 0; i < subfolders.size(); ++i) queue.emplace_back(subfolders[i], first + uint32_t(i));
    }
    index.finish();
}

// Every folder's answers in both, walked by path from the root.
void expectAlike(const TreeIndex& built, const TreeIndex& listed) {
    EXPECT_EQ(built.entryCount(), listed.entryCount());
    EXPECT_EQ(built.folderCount(), listed.folderCount());
    std::vector<std::string> paths{""};
    size_t compared = 0;
    while (!paths.empty()) {
        const std::string path = paths.back();
        paths.pop_back();
        SCOPED_TRACE(path);
        // The two indexes may number their folders differently, so each path is looked up in both,
        // and ids are not compared across them.
        const uint32_t a = built.folderAt(path), b = listed.folderAt(path);
        ASSERT_NE(a, TreeIndex::kNoFolder);
        ASSERT_NE(b, TreeIndex::kNoFolder);
        EXPECT_EQ(built.pathOf(a), path);
        EXPECT_EQ(built.state(a), listed.state(b));
        EXPECT_EQ(built.ownSize(a), listed.ownSize(b));
        EXPECT_EQ(built.ownDiskBytes(a), listed.ownDiskBytes(b));
        FolderTotals ta, tb;
        ASSERT_TRUE(built.totals(a, ta));
        ASSERT_TRUE(listed.totals(b, tb));
        EXPECT_EQ(ta.bytes, tb.bytes);
        EXPECT_EQ(ta.diskBytes, tb.diskBytes);
        EXPECT_EQ(ta.files, tb.files);
        EXPECT_EQ(ta.folders, tb.folders);
        EXPECT_EQ(ta.unreadable, tb.unreadable);
        const std::vector<IndexEntryView> ca = built.children(a), cb = listed.children(b);
        ASSERT_EQ(ca.size(), cb.size());
        // Compared position by position, so the order of the children has to agree as well as
        // their contents.
        for (size_t i = 0; i < ca.size(); ++i) {
            EXPECT_EQ(ca[i].name, cb[i].name);
            EXPECT_EQ(ca[i].folder, cb[i].folder);
            EXPECT_EQ(ca[i].size, cb[i].size);
            EXPECT_EQ(ca[i].diskBytes, cb[i].diskBytes);
            EXPECT_EQ(ca[i].repeatLink, cb[i].repeatLink) << ca[i].name;
            EXPECT_EQ(ca[i].links, cb[i].links);
            EXPECT_EQ(ca[i].inode, cb[i].inode);
            if (ca[i].folder) {
                EXPECT_EQ(built.pathOf(ca[i].folderId), path + ca[i].name + "/");
                EXPECT_GT(ca[i].folderId, a);  // every id above its parent's
                paths.push_back(path + ca[i].name + "/");
            }
        }
        ++compared;
    }
    // Each folder was reached by its path exactly once, the root included. For a tree made with no
    // entries that is the root and the chain, 201 folders.
    EXPECT_EQ(compared, built.folderCount());
    for (const SizeMeasure measure : {SizeMeasure::Apparent, SizeMeasure::DiskUsage}) {
        std::vector<std::string> largestA, largestB;
        // Turned into paths because the ids may differ; the order within the ten counts too.
        for (const uint32_t id : built.largestFolders(10, measure)) largestA.push_back(built.pathOf(id));
        for (const uint32_t id : listed.largestFolders(10, measure)) largestB.push_back(listed.pathOf(id));
        EXPECT_EQ(largestA, largestB);
        EXPECT_EQ(built.largestFiles(10, measure), listed.largestFiles(10, measure));
    }
    const NamePattern pattern(".x");
    std::vector<IndexMatch> matchesA, matchesB;
    std::string namesA, namesB;
    built.matchEntries(pattern, 1, 0xFFFFFFF0u, matchesA, namesA);
    listed.matchEntries(pattern, 1, 0xFFFFFFF0u, matchesB, namesB);
    // Only the number of matches is compared. It cannot be zero for a good build, since the odd
    // levels of the chain alone give 100 names with ".x".
    EXPECT_EQ(matchesA.size(), matchesB.size());
    EXPECT_GT(matchesA.size(), 0u);
}

}  // namespace

TEST(TreeIndexBuilderTest, ADepthFirstBuildAnswersAsTheListingsOfTheSameTree) {
    // With 0 entries only the root and the chain remain. Of 40 entries, just number 0 can be
    // hard-linked or past 2 TiB; 3000 entries offer 60 and 31 such numbers, used where the entry
    // is a file.
    for (const auto& [seed, entries] : std::vector<std::pair<uint32_t, int>>{{1, 0}, {2, 1}, {3, 40}, {4, 3000}}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Node tree = madeTree(seed, entries);
        TreeIndexBuilder builder;
        handOver(tree, builder);
        EXPECT_EQ(builder.depth(), 0u);
        TreeIndex built;
        ASSERT_TRUE(builder.build(built));
        TreeIndex listed;
        addByListings(tree, listed);
        expectAlike(built, listed);
    }
}

// An unreadable root with nothing in it counts its own size; one folder
// still open, or an index already filled, is refused without a change.
TEST(TreeIndexBuilderTest, AnUnreadableRootAnOpenFolderAndAFilledIndex) {
    {
        TreeIndexBuilder builder;
        ASSERT_TRUE(builder.openFolder("/r", 4096, 8192, true));
        builder.closeFolder();
        TreeIndex index;
        ASSERT_TRUE(builder.build(index));
        EXPECT_EQ(index.state(TreeIndex::kRootFolder), TreeIndex::FolderState::Unreadable);
        FolderTotals totals;
        ASSERT_TRUE(index.totals(TreeIndex::kRootFolder, totals));
        EXPECT_EQ(totals.bytes, 4096u);
        EXPECT_EQ(totals.diskBytes, 8192u);
        EXPECT_EQ(totals.unreadable, 1u);
    }
    {
        TreeIndexBuilder builder;
        ASSERT_TRUE(builder.openFolder("/r", 0, 0, false));
        ASSERT_TRUE(builder.openFolder("a", 0, 0, false));
        // This closes "a" only; the root stays open, so build has to refuse.
        builder.closeFolder();
        TreeIndex index;
        EXPECT_FALSE(builder.build(index));
        EXPECT_FALSE(index.finished());
        EXPECT_EQ(index.entryCount(), 0u);
    }
    {
        TreeIndexBuilder builder;
        ASSERT_TRUE(builder.openFolder("/r", 0, 0, false));
        ASSERT_TRUE(builder.addFile("f", 1, 512, 0, 0, 0));
        builder.closeFolder();
        TreeIndex index;
        FolderListing listing;
        uint32_t first = 0;
        // An empty listing fills the root yet adds no entries, so an entry count of 0 does not
        // mean that an index is unused. Had build gone ahead, "f" would show up in the count
        // below.
        ASSERT_TRUE(index.addListing(TreeIndex::kRootFolder, listing, first));
        EXPECT_FALSE(builder.build(index));
        EXPECT_EQ(index.entryCount(), 0u);
    }
}
