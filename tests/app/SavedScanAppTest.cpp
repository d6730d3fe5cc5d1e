// Saved scans on the command line and in the viewer: -f shows the saved
// tree and nothing of the disk, a damaged file ends with one line and exit
// code 2, -o writes what -f reads, the save key's file, and the title's
// words for a saved scan.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/SavedScanFile.h"
#include "app/TitleText.h"
#include "folders/DirectoryReader.h"
#include "scan/TreeIndex.h"
#include "support/TempTree.h"
#include "support/ViewerProcess.h"

namespace {

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete before a viewer is started on it. Binary mode keeps the bytes as given, which the
// byte position in an error message counts on.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A saved scan whose root is `root` (a folder that may exist here with
// other contents): saved/ {inner/ {deep.bin 300}}, top.txt 1000.
std::string savedTree(const std::string& root) {
    // A folder is an array whose first element describes the folder itself, and a bare object is a
    // file. `root` goes in unescaped, so it must hold no quote or backslash.
    return "[1,2,{\"timestamp\":1800000000},[{\"name\":\"" + root +
           "\",\"asize\":100},\n{\"name\":\"top.txt\",\"asize\":1000},\n"
           "[{\"name\":\"saved\",\"asize\":10},[{\"name\":\"inner\",\"asize\":20},{\"name\":\"deep.bin\",\"asize\":"
           "300}]]]]\n";
}

// Runs the real program as its own process, so exit code and output are tested as a caller sees
// them. The offscreen driver lets SDL start without a display.
ViewerResult kelvane(const std::vector<std::string>& args, const std::string& workDir = "") {
    ViewerRun run;
    run.args = args;
    run.workDir = workDir;
    run.env = {{"SDL_VIDEODRIVER", "offscreen"}};
    run.timeoutSeconds = 120;
    return runViewer(run);
}

}  // namespace

TEST(SavedScanAppTest, TheSavedTreeIsTheWorldAndTheDiskIsNotRead) {
    // The saved root exists here, with a folder the saved scan does not have.
    TempTree disk;
    // Bait: if the disk were read, this folder and its 5 bytes would show up in the totals or be
    // reachable below.
    disk.mkdir("only-on-disk");
    disk.file("only-on-disk/x", 5);
    // The temporary root ends in a slash, but a saved root name carries none; it is cut here and
    // put back when the output is searched for a path.
    const std::string root = disk.root().substr(0, disk.root().size() - 1);
    TempTree files;
    writeText(files.path("scan.json"), savedTree(root));

    const ViewerResult summary = kelvane({"-f", files.path("scan.json"), "--summary"});
    ASSERT_TRUE(summary.endedWith(0)) << summary.describe();
    // Folders' own sizes count too: 100 + 1000 + 10 + 20 + 300 = 1430 bytes, or 1.4 KiB. The root
    // is left out of the folder count, so only saved and inner make up the 2.
    EXPECT_NE(summary.output.find("total: 1.4 KiB (1,430 bytes) in 2 files and 2 folders"), std::string::npos)
        << summary.output;
    EXPECT_NE(summary.output.find(root + "/saved/inner/"), std::string::npos) << summary.output;

    // Rooms: a saved folder can be reached, the one only on disk cannot.
    const std::string png = files.path("shot.png");
    const ViewerResult saved =
        kelvane({"-f", files.path("scan.json"), "--goto", "saved/inner", "--size-layout", "--screenshot", png});
    EXPECT_TRUE(saved.endedWith(0)) << saved.describe();
    const ViewerResult onDisk = kelvane({"-f", files.path("scan.json"), "--goto", "only-on-disk", "--screenshot", png});
    EXPECT_TRUE(onDisk.endedWith(2)) << onDisk.describe();
    EXPECT_NE(onDisk.output.find("no folder only-on-disk below"), std::string::npos) << onDisk.output;

    // The same reader, source only: the source's listing, never the disk's.
    DirectoryReader reader(disk.root());
    reader.setSourceOnly(true);
    // The source knows only the root, whose relative path is empty. It refuses every other path,
    // so a listing of only-on-disk could succeed only by falling back to the disk.
    reader.setListingSource([](const std::string& relative, DirEntryArray& listed, DirEntryArray&) {
        if (!relative.empty()) return false;
        listed.push_back(DirEntry{"from-source", 1});
        return true;
    });
    DirEntryArray fileList, folderList;
    ASSERT_TRUE(reader.listFolder(disk.root().c_str(), fileList, folderList));
    ASSERT_EQ(fileList.size(), 1u);
    EXPECT_EQ(fileList[0].name, "from-source");
    EXPECT_FALSE(reader.listFolder(disk.path("only-on-disk/").c_str(), fileList, folderList));
    // The folder does exist below the root, so -1 shows that opening is blocked as well as
    // listing.
    EXPECT_EQ(reader.openFolderBelowRoot("only-on-disk/", true), -1);
}

TEST(SavedScanAppTest, DamagedOrMisusedEndsWithOneLineAndCode2) {
    TempTree files;
    // The text is 43 bytes long and stops right after a colon, so the position reported is its
    // very end, where the number should begin.
    writeText(files.path("cut.json"), "[1,2,{},[{\"name\":\"/x\"},{\"name\":\"a\",\"asize\":");
    const ViewerResult cut = kelvane({"-f", files.path("cut.json")});
    EXPECT_TRUE(cut.endedWith(2)) << cut.describe();
    // Comparing the whole output, not searching in it, proves that nothing else is printed.
    EXPECT_EQ(cut.output, "kelvane: " + files.path("cut.json") +
                              ": byte 43: expected a size in bytes, found the end of the text\n");

    const ViewerResult missing = kelvane({"-f", files.path("missing.json")});
    EXPECT_TRUE(missing.endedWith(2)) << missing.describe();
    EXPECT_NE(missing.output.find("cannot open"), std::string::npos) << missing.output;

    const ViewerResult withFolder = kelvane({"-f", files.path("cut.json"), files.root()});
    EXPECT_TRUE(withFolder.endedWith(2)) << withFolder.describe();
    const ViewerResult outWithView = kelvane({"-o", files.path("o.json"), "--size-layout", files.root()});
    EXPECT_TRUE(outWithView.endedWith(2)) << outWithView.describe();
}

TEST(SavedScanAppTest, WhatMinusOWritesMinusFReadsAndRewrites) {
    TempTree tree;
    tree.mkdir("sub");
    tree.file("sub/a", 123);
    tree.file("b", 45);
    TempTree files;
    for (const char* name : {"scan.json", "scan.json.zst"}) {
        const std::string path = files.path(name);
        ASSERT_TRUE(kelvane({"-o", path, tree.root()}).endedWith(0));
        // The prefix goes in front so that the name's ending, plain or .zst, stays the same for
        // the rewritten file.
        const std::string again = files.path(std::string("again-") + name);
        ASSERT_TRUE(kelvane({"-f", path, "-o", again}).endedWith(0));
        // The first output and its rewrite must pass the same checks, so nothing checked here is
        // lost on the second pass.
        for (const std::string& p : {path, again}) {
            TreeIndex index;
            SavedScanInfo info;
            std::string problem;
            ASSERT_TRUE(loadSavedScan(p, index, info, problem)) << problem;
            EXPECT_EQ(info.rootName + "/", tree.root());
            FolderTotals totals;
            ASSERT_TRUE(index.totals(TreeIndex::kRootFolder, totals));
            EXPECT_EQ(totals.files, 2u);
            EXPECT_EQ(index.folderAt("sub/"), 1u);
        }
    }
}

TEST(SavedScanAppTest, TheSaveKeyWritesANamedFileOnceTheScanIsDone) {
    TempTree folder;
    TreeIndex index;
    // An unfinished index and no index at all give the same message; only finish() below makes
    // saving possible, even with nothing added to the index.
    EXPECT_EQ(saveScanInFolder(&index, "/r", 0, folder.root(), 0), "Not saved: the scan has not finished yet");
    EXPECT_EQ(saveScanInFolder(nullptr, "/r", 0, folder.root(), 0), "Not saved: the scan has not finished yet");
    index.finish();
    const std::string message = saveScanInFolder(&index, "/r", 1700000000, folder.root(), 1700000000);
    // rfind with position 0 tests for a prefix, leaving the rest of the generated name open.
    ASSERT_EQ(message.rfind("Scan saved to " + folder.root() + "kelvane-scan-", 0), 0u) << message;
    const std::string path = message.substr(std::string("Scan saved to ").size());
    EXPECT_EQ(path.substr(path.size() - 9), ".json.zst");
    TreeIndex back;
    SavedScanInfo info;
    std::string problem;
    ASSERT_TRUE(loadSavedScan(path, back, info, problem)) << problem;
    EXPECT_EQ(info.rootName, "/r");
    EXPECT_EQ(info.timestamp, 1700000000);
}

TEST(SavedScanAppTest, TheTitleSaysSavedScanAndWhen) {
    // 1800000000 seconds are 20833 whole days and 8 hours after the epoch. Zero stands for an
    // unknown time, so no date is shown, rather than one in 1970.
    EXPECT_EQ(savedScanText(1800000000), "saved scan of 2027-01-15 08:00 UTC");
    EXPECT_EQ(savedScanText(0), "saved scan");
}
