// Folder listing on real temporary trees: what is kept, what is dropped, how
// entries are classified and sized, the prefix form of a path, and failures.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "folders/DirectoryReader.h"
#include "support/ChildProcess.h"
#include "support/TempTree.h"

namespace {

// The map orders entries by name, so a comparison does not depend on the order of the listing. A
// name listed twice would collapse into one entry holding the later size; a test that must rule
// out duplicates has to compare the array's size as well.
std::map<std::string, uint64_t> byName(const DirEntryArray& entries) {
    std::map<std::string, uint64_t> out;
    for (const DirEntry& e : entries) out[std::string(e.name)] = e.size;
    return out;
}

// Drops sizes, order and repeats, for checks where only the presence of a name matters.
std::set<std::string> names(const DirEntryArray& entries) {
    std::set<std::string> out;
    for (const DirEntry& e : entries) out.insert(std::string(e.name));
    return out;
}

// Fills an output with a marker so a test can tell it was left alone.
DirEntryArray marker() { return DirEntryArray{DirEntry{"untouched", 7}}; }

}  // namespace

// An empty folder is a success with nothing in it, so the result must be true. The "." and ".."
// that the system reports even here would show up in folders if they were not left out.
TEST(DirectoryReaderTest, EmptyFolderGivesTwoEmptyListsWithoutDotEntries) {
    TempTree tree;
    const std::string empty = tree.mkdir("empty");
    DirectoryReader reader;
    DirEntryArray files;
    DirEntryArray folders;
    ASSERT_TRUE(reader.listFolder(empty.c_str(), files, folders));
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(folders.empty());
}

TEST(DirectoryReaderTest, ClassifiesAndSizesEntriesKeepingHiddenAndOddNames) {
    TempTree tree;
    tree.file("plain.txt", 1234);
    tree.file(".hidden", 5);
    // This name and "..x" begin like the two dot entries but are ordinary files. Only an exact
    // match with "." or ".." may be dropped; a test of the first one or two characters would lose
    // them.
    tree.file("...", 3);
    tree.file("..x", 0);
    tree.file("line\nbreak", 9);
    // The length is passed because the name is raw bytes: five letters and three bytes that are
    // not valid UTF-8, 8 in all. The listing has to return them unchanged.
    tree.file(std::string("bytes\xff\xfe\x80", 8), 11);
    tree.mkdir("sub");
    tree.mkdir(".dotdir");
    tree.file("sub/inner", 100);  // never listed: the listing is one level

    DirectoryReader reader;
    DirEntryArray files;
    DirEntryArray folders;
    ASSERT_TRUE(reader.listFolder(tree.root().c_str(), files, folders));

    const std::map<std::string, uint64_t> expectedFiles = {
        {"plain.txt", 1234}, {".hidden", 5},     {"...", 3},
        {"..x", 0},          {"line\nbreak", 9}, {std::string("bytes\xff\xfe\x80", 8), 11}};
    EXPECT_EQ(byName(files), expectedFiles);
    EXPECT_EQ(files.size(), expectedFiles.size());  // no duplicates
    // Folders carry size 0, not the size the file system reports for the directory itself.
    const std::map<std::string, uint64_t> expectedFolders = {{"sub", 0}, {".dotdir", 0}};
    EXPECT_EQ(byName(folders), expectedFolders);
    EXPECT_EQ(folders.size(), expectedFolders.size());
}

TEST(DirectoryReaderTest, SymbolicLinksAreFilesWithTheLinksOwnSize) {
    TempTree tree;
    tree.mkdir("a");
    tree.mkdir("a/b");
    tree.symlink("..", "a/b/up");                  // to an ancestor: must not be entered
    tree.symlink("../../a", "a/b/toA");            // to a folder
    tree.symlink("nowhere-at-all", "a/b/broken");  // dangling
    tree.file("a/b/big", 50000);
    tree.symlink("big", "a/b/toBig");  // to a file: the link's size, not 50000

    DirectoryReader reader;
    DirEntryArray files;
    DirEntryArray folders;
    ASSERT_TRUE(reader.listFolder(tree.path("a/b/").c_str(), files, folders));
    // "up" and "toA" lead to folders, yet neither may appear here. If links counted as folders, a
    // walk from a/b/ through "up" would come back to a and never end.
    EXPECT_TRUE(folders.empty());
    // A link's own size is the length of its target text: ".." gives 2, "../../a" gives 7,
    // "nowhere-at-all" gives 14 and "big" gives 3. The dangling link is therefore listed like the
    // others, since its target is not needed.
    const std::map<std::string, uint64_t> expected = {
        {"up", 2}, {"toA", 7}, {"broken", 14}, {"big", 50000}, {"toBig", 3}};
    EXPECT_EQ(byName(files), expected);
}

TEST(DirectoryReaderTest, MissingOrNonFolderPathFailsAndLeavesOutputsAlone) {
    TempTree tree;
    tree.file("regular", 10);
    DirectoryReader reader;
    for (const std::string& path : {tree.path("missing/"), tree.path("regular/"), tree.path("missing/deeper/")}) {
        // Both outputs are marked afresh for each path. Empty arrays would not do, because a
        // listing that cleared its outputs before failing would look the same as one that never
        // touched them.
        DirEntryArray files = marker();
        DirEntryArray folders = marker();
        EXPECT_FALSE(reader.listFolder(path.c_str(), files, folders)) << path;
        EXPECT_EQ(names(files), std::set<std::string>{"untouched"}) << path;
        EXPECT_EQ(names(folders), std::set<std::string>{"untouched"}) << path;
    }
}

TEST(DirectoryReaderTest, UnreadableFolderFailsAndLeavesOutputsAlone) {
    TempTree tree;
    tree.mkdir("open");
    tree.mkdir("locked");
    tree.file("locked/secret", 4);
    tree.file("open/visible", 4);
    ASSERT_EQ(::chmod(tree.path("locked").c_str(), 0), 0);

    // 0 listed "locked" as it should (false, untouched) and "open" normally;
    // other codes say which check failed in the child.
    auto check = [](const std::string& locked, const std::string& open) -> int {
        // Results go back as numbers because this may run in a child process, where a failed gtest
        // assertion would be recorded in the child's copy of the test state and not in the
        // parent's.
        DirectoryReader reader;
        DirEntryArray files = marker();
        DirEntryArray folders = marker();
        if (reader.listFolder(locked.c_str(), files, folders)) return 10;
        if (files.size() != 1 || files[0].name != "untouched") return 11;
        if (folders.size() != 1 || folders[0].name != "untouched") return 12;
        // The same reader is used again after its failure, so this also shows that a refused
        // folder does not spoil the next listing.
        DirEntryArray openFiles;
        DirEntryArray openFolders;
        if (!reader.listFolder(open.c_str(), openFiles, openFolders)) return 13;
        if (openFiles.size() != 1 || openFiles[0].name != "visible") return 14;
        return 0;
    };

    if (::geteuid() != 0) {
        EXPECT_EQ(check(tree.path("locked/"), tree.path("open/")), 0);
        return;
    }
    // Root reads everything, so the check runs in a child that gives up its
    // privileges after the tree has been handed to the unprivileged user.
    const uid_t nobody = 65534;
    for (const char* rel : {"", "open", "open/visible", "locked", "locked/secret"}) {
        if (::chown(tree.path(rel).c_str(), nobody, nobody) != 0)
            GTEST_SKIP() << "cannot hand the temporary tree to uid 65534";
    }
    const std::string locked = tree.path("locked/");
    const std::string open = tree.path("open/");
    const int status = runInChild([&] {
        // The group has to change first: once setuid has given up root, the process may no longer
        // change its group. 77 lies outside the codes of check (0 and 10 to 14), so the parent can
        // tell a skip from a failure.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) return 77;
        return check(locked, open);
    });
    ASSERT_GE(status, 0) << "the child did not run to its end";
    if (status == 77) GTEST_SKIP() << "cannot drop privileges to uid 65534";
    EXPECT_EQ(status, 0);
}

TEST(DirectoryReaderTest, PathWithoutTrailingSeparatorListsMatchingEntriesOfItsParent) {
    TempTree tree;
    tree.mkdir("dir");
    tree.file("dir/Data", 1);
    tree.file("dir/Da", 2);
    tree.file("dir/data", 3);  // case matters
    tree.file("dir/xDa", 4);   // the prefix is anchored at the start
    tree.mkdir("dir/Dave");
    tree.mkdir("dir/Other");

    DirectoryReader reader;
    DirEntryArray files;
    DirEntryArray folders;
    // The path is cut at its last separator: "dir/" is the folder read and "Da" the prefix a name
    // must start with. "Data", "Dave" and "Da" itself match; "data", "xDa" and "Other" do not.
    ASSERT_TRUE(reader.listFolder(tree.path("dir/Da").c_str(), files, folders));
    EXPECT_EQ(byName(files), (std::map<std::string, uint64_t>{{"Data", 1}, {"Da", 2}}));
    EXPECT_EQ(names(folders), std::set<std::string>{"Dave"});
}

TEST(DirectoryReaderTest, PathWithoutAnySeparatorMeansTheWorkingFolder) {
    TempTree tree;
    tree.file("alpha", 1);
    tree.file("beta", 2);
    tree.mkdir("alps");
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(tree.root().c_str()), 0);

    DirectoryReader reader;
    DirEntryArray files;
    DirEntryArray folders;
    // The working folder belongs to the whole process, so both results are kept and checked only
    // after the change back. A failed ASSERT returns at once and would leave later tests running
    // inside this temporary tree.
    const bool listed = reader.listFolder("al", files, folders);
    DirEntryArray allFiles;
    DirEntryArray allFolders;
    const bool listedAll = reader.listFolder("", allFiles, allFolders);
    ASSERT_EQ(::chdir(previous), 0);

    ASSERT_TRUE(listed);
    EXPECT_EQ(names(files), std::set<std::string>{"alpha"});
    EXPECT_EQ(names(folders), std::set<std::string>{"alps"});
    ASSERT_TRUE(listedAll);
    EXPECT_EQ(names(allFiles), (std::set<std::string>{"alpha", "beta"}));
}

TEST(DirectoryReaderTest, FifoIsListedAsFileWithoutBeingOpened) {
    TempTree tree;
    ASSERT_EQ(::mkfifo(tree.path("pipe").c_str(), 0644), 0);
    // Opening a FIFO with no writer would block; the alarm turns a hang into
    // a failure.
    ::alarm(20);
    DirectoryReader reader;
    DirEntryArray files;
    DirEntryArray folders;
    // The result is kept until the alarm is cancelled. If an ASSERT returned before that, the
    // pending signal would end the process during a later test.
    const bool listed = reader.listFolder(tree.root().c_str(), files, folders);
    ::alarm(0);
    ASSERT_TRUE(listed);
    // A FIFO is neither a regular file nor a folder; it goes among the files, with size 0.
    EXPECT_EQ(byName(files), (std::map<std::string, uint64_t>{{"pipe", 0}}));
    EXPECT_TRUE(folders.empty());
}

// Sizes past 32 bits are kept whole.
TEST(DirectoryReaderTest, SizesOfFourGibibytesAndMoreAreKeptWhole) {
    TempTree tree;
    // The values sit on both sides of the 32-bit edge. Cut to 32 bits, "exact" would become 0,
    // "five" 1 GiB and "huge" 5, while "below" is the largest size that would still fit.
    const std::map<std::string, uint64_t> sizes = {
        {"small", 1023},
        {"below", (uint64_t(1) << 32) - 1},
        {"exact", uint64_t(1) << 32},
        {"five", uint64_t(5) << 30},
        {"huge", (uint64_t(1) << 40) + 5},
    };
    for (const auto& [name, size] : sizes) tree.file(name, size);  // sparse: no disk space used
    DirectoryReader reader;
    DirEntryArray files;
    DirEntryArray folders;
    ASSERT_TRUE(reader.listFolder(tree.root().c_str(), files, folders));
    EXPECT_EQ(byName(files), sizes);
}

TEST(DirectoryReaderTest, ManyEntriesKeepTheSystemOrderWithinEachList) {
    TempTree tree;
    tree.files("", 3000);
    tree.folders("", 400);

    // The order readdir hands out, split the same way.
    std::vector<std::string> systemFiles;
    std::vector<std::string> systemFolders;
    DIR* dir = ::opendir(tree.root().c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent* e = ::readdir(dir)) {
        // The name is copied at once, because the next readdir may overwrite the entry. The split
        // below goes by first letter, so it relies on the tree's generated folder names starting
        // with 'd' and its file names not doing so.
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        (name[0] == 'd' ? systemFolders : systemFiles).push_back(name);
    }
    ::closedir(dir);

    DirectoryReader reader;
    DirEntryArray files;
    DirEntryArray folders;
    ASSERT_TRUE(reader.listFolder(tree.root().c_str(), files, folders));
    std::vector<std::string> listedFiles;
    std::vector<std::string> listedFolders;
    for (const DirEntry& e : files) listedFiles.emplace_back(e.name);
    for (const DirEntry& e : folders) listedFolders.emplace_back(e.name);
    // Vectors are compared, not sets, so a sorted or reordered listing fails even when the names
    // are right. The order can be expected to match because nothing changes in the folder between
    // the two readings.
    EXPECT_EQ(listedFiles, systemFiles);
    EXPECT_EQ(listedFolders, systemFolders);
    EXPECT_EQ(listedFiles.size(), 3000u);
    EXPECT_EQ(listedFolders.size(), 400u);
}

// The stop check is asked every so many entries of a folder being read: a
// true gives the listing up with the outputs untouched, a false lets it go
// on; a smaller folder never asks.
TEST(DirectoryReaderTest, AStopCheckGivesUpABigFolderPartWay) {
    TempTree tree;
    tree.mkdir("big");
    tree.files("big", 3 * int(kEntriesPerStopCheck));
    tree.mkdir("small");
    // One entry short of the first check. "." and ".." must not be counted towards it, as they
    // would bring the total to kEntriesPerStopCheck + 1 and cause a call.
    tree.files("small", int(kEntriesPerStopCheck) - 1);
    // With N for kEntriesPerStopCheck, "big/" holds 3N files and asks after N, 2N and 3N entries.
    // Stopping at call 1 or 2 ends the listing there, and never stopping gives 3 calls. "small/"
    // would stop at the first call, but with N - 1 files none is made, so it lists.
    const struct {
        const char* folder;
        int stopAtCall;  // 0: never stops
        bool listed;
        int calls;
    } cases[] = {
        {"big/", 1, false, 1},
        {"big/", 2, false, 2},
        {"big/", 0, true, 3},
        {"small/", 1, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " stop at call " + std::to_string(c.stopAtCall));
        int calls = 0;
        DirectoryReader reader;
        // The count is raised before it is compared, so the first call sees 1 and a stopAtCall of
        // 0 can never match.
        reader.setStopCheck([&] { return ++calls == c.stopAtCall; });
        DirEntryArray files = marker();
        DirEntryArray folders = marker();
        EXPECT_EQ(reader.listFolder(tree.path(c.folder).c_str(), files, folders), c.listed);
        EXPECT_EQ(calls, c.calls);
        if (c.listed) {
            // The exact count shows that the marker was replaced and that no entry was lost at a
            // check that answered false.
            EXPECT_EQ(files.size(),
                      std::string(c.folder) == "big/" ? 3 * kEntriesPerStopCheck : kEntriesPerStopCheck - 1);
        } else {
            EXPECT_EQ(names(files), std::set<std::string>{"untouched"});
            EXPECT_EQ(names(folders), std::set<std::string>{"untouched"});
            // A listing given up part way does not count as a folder listed. The reader is new for
            // each case, so the count starts from nothing.
            EXPECT_EQ(reader.foldersListed(), 0u);
        }
    }
}
