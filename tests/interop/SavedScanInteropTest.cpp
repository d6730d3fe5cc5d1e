// Saved scans between this viewer and the disk-usage tools that read and
// write the same format (ncdu 1.x, gdu), on a fixture tree of awkward
// entries: what we write, they read with du's totals; what they write, we
// read with du's totals and the fixture's names. The peers come with
// scripts/install-deps.sh test; without them the tests say so and skip.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/SavedScanFile.h"
#include "scan/TreeIndex.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/TempTree.h"

namespace {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

bool have(const char* tool) { return !commandOutput(std::string("command -v ") + tool).empty(); }

// The fixture: a name with a space, one with a newline, one of invalid
// UTF-8, a hard link across folders, a sparse file, nesting, and a folder
// that cannot be read (for any user but root).
struct Fixture {
    TempTree tree;
    TempTree home;  // the peers' HOME and configuration: private
    Fixture() {
        tree.mkdir("a b");
        write("a b/in space", 3);
        write("nl\nname", 1);
        write("bad\xFFutf", 2);
        write("f1", 6);
        tree.mkdir("sub");
        tree.mkdir("sub/deep");
        write("sub/deep/z", 5);
        EXPECT_EQ(::link(tree.path("f1").c_str(), tree.path("sub/hard").c_str()), 0);
        tree.file("sparse", 1 << 20);  // a hole: no block on disk
        tree.mkdir("locked");
        write("locked/hidden", 7);
        ::chmod(tree.path("locked").c_str(), 0);
    }
    // A file of real bytes, so it takes blocks on disk.
    void write(const std::string& relative, size_t bytes) {
        FILE* f = std::fopen(tree.path(relative).c_str(), "wb");
        ASSERT_NE(f, nullptr) << relative;
        std::fwrite(std::string(bytes, 'x').data(), 1, bytes, f);
        std::fclose(f);
    }
    ~Fixture() { ::chmod(tree.path("locked").c_str(), 0755); }
    std::string root() const { return tree.root().substr(0, tree.root().size() - 1); }
    // A shell command with the private HOME.
    std::string run(const std::string& command) const {
        return commandOutput("HOME=" + quoted(home.root()) + " XDG_CONFIG_HOME=" + quoted(home.root()) + " " + command);
    }
    uint64_t du() const { return std::stoull(run("du -s --apparent-size -B1 " + quoted(root()) + " 2>/dev/null")); }
    uint64_t duDisk() const { return std::stoull(run("du -s -B1 " + quoted(root()) + " 2>/dev/null")); }
};

uint64_t totalOf(const TreeIndex& index, bool disk = false) {
    FolderTotals totals;
    EXPECT_TRUE(index.totals(TreeIndex::kRootFolder, totals));
    return disk ? totals.diskBytes : totals.bytes;
}

// Every path below the root, folders ending with "/", sorted.
std::vector<std::string> pathsOf(const TreeIndex& index) {
    std::vector<std::string> paths;
    std::vector<uint32_t> folders{TreeIndex::kRootFolder};
    while (!folders.empty()) {
        const uint32_t folder = folders.back();
        folders.pop_back();
        const std::string prefix = index.pathOf(folder);
        for (const IndexEntryView& entry : index.children(folder)) {
            paths.push_back(prefix + entry.name + (entry.folder ? "/" : ""));
            if (entry.folder) folders.push_back(entry.folderId);
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> fixturePaths(bool lockedReadable, const std::string& badName) {
    std::vector<std::string> paths = {"a b/",   "a b/in space", badName,     "f1",         "locked/", "nl\nname",
                                      "sparse", "sub/",         "sub/deep/", "sub/deep/z", "sub/hard"};
    if (lockedReadable) paths.push_back("locked/hidden");
    std::sort(paths.begin(), paths.end());
    return paths;
}

void load(const std::string& path, TreeIndex& index) {
    SavedScanInfo info;
    std::string problem;
    ASSERT_TRUE(loadSavedScan(path, index, info, problem)) << path << ": " << problem;
}

}  // namespace

TEST(SavedScanInteropTest, WhatWeWriteNcduAndGduReadWithDuTotals) {
    if (!have("ncdu") || !have("gdu")) GTEST_SKIP() << "ncdu or gdu missing: run scripts/install-deps.sh test";
    Fixture fixture;
    const uint64_t du = fixture.du();
    const uint64_t duDisk = fixture.duDisk();
    for (const char* name : {"ours.json", "ours.json.zst"}) {
        const std::string ours = fixture.home.path(name);
        ASSERT_EQ(
            fixture.run(viewerBinary() + " -o " + quoted(ours) + " " + quoted(fixture.root()) + " && echo written"),
            "written\n");
        const std::string plain = fixture.home.path("plain.json");
        fixture.run("zstd -dcf " + quoted(ours) + " > " + quoted(plain));

        // ncdu reads it and writes it again; that reads back with du's total.
        const std::string again = fixture.home.path("ncdu-again.json");
        ASSERT_EQ(fixture.run("ncdu -f " + quoted(plain) + " -o " + quoted(again) + " && echo read"), "read\n");
        TreeIndex back;
        load(again, back);
        EXPECT_EQ(totalOf(back), du) << name;
        EXPECT_EQ(totalOf(back, true), duDisk) << name;

        // gdu reads it with du's total (apparent sizes, exact bytes).
        const std::string gdu = fixture.run("gdu -f " + quoted(plain) + " -n -p -s -a --no-prefix");
        ASSERT_FALSE(gdu.empty());
        EXPECT_EQ(std::stoull(gdu), du) << name << ": " << gdu;
        const std::string gduDisk = fixture.run("gdu -f " + quoted(plain) + " -n -p -s --no-prefix");
        ASSERT_FALSE(gduDisk.empty());
        EXPECT_EQ(std::stoull(gduDisk), duDisk) << name << ": " << gduDisk;
    }
}

TEST(SavedScanInteropTest, WhatNcduAndGduWriteWeReadWithTheirTotalsAndNames) {
    if (!have("ncdu") || !have("gdu")) GTEST_SKIP() << "ncdu or gdu missing: run scripts/install-deps.sh test";
    Fixture fixture;
    const bool root = ::geteuid() == 0;  // root reads the locked folder too
    const std::string ncdu = fixture.home.path("ncdu.json");
    const std::string gdu = fixture.home.path("gdu.json");
    fixture.run("ncdu -o " + quoted(ncdu) + " " + quoted(fixture.root()) + " 2>/dev/null");
    fixture.run("gdu -n -p -o " + quoted(gdu) + " " + quoted(fixture.root()) + " >/dev/null 2>&1");

    TreeIndex fromNcdu;
    load(ncdu, fromNcdu);
    EXPECT_EQ(totalOf(fromNcdu), fixture.du());
    EXPECT_EQ(totalOf(fromNcdu, true), fixture.duDisk());
    EXPECT_EQ(pathsOf(fromNcdu), fixturePaths(root, "bad\xFFutf"));
    EXPECT_EQ(fromNcdu.state(fromNcdu.folderAt("locked/")),
              root ? TreeIndex::FolderState::Listed : TreeIndex::FolderState::Unreadable);

    // gdu writes no folder sizes and marks only the second name of a hard
    // link, and replaces invalid UTF-8 with U+FFFD: our total is what its
    // file holds, which gdu itself reads as the same files' sum.
    TreeIndex fromGdu;
    load(gdu, fromGdu);
    EXPECT_EQ(pathsOf(fromGdu), fixturePaths(root, "bad\xEF\xBF\xBDutf"));
    const uint64_t files = 3 + 1 + 2 + 6 + 5 + 6 + (1 << 20) + (root ? 7 : 0);
    EXPECT_EQ(totalOf(fromGdu), files);
}
