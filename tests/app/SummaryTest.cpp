// `kelvane --summary`: its totals against du and find on a fixture and on a
// real folder, the largest folders in order, disk usage against du's
// default count, and its refusals with the viewer's own messages and exit
// codes.
#include "app/Summary.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/RootPath.h"
#include "support/ChildProcess.h"
#include "support/TempTree.h"

namespace {

uint64_t duBytes(const std::string& folder) {
    return std::stoull(commandOutput("du -s --apparent-size -B1 '" + folder + "' 2>/dev/null"));
}

uint64_t duDiskBytes(const std::string& folder) {
    return std::stoull(commandOutput("du -s -B1 '" + folder + "' 2>/dev/null"));
}

uint64_t findCount(const std::string& folder, const char* type) {
    return std::stoull(commandOutput("find '" + folder + "' -mindepth 1 " + type + " 2>/dev/null | wc -l"));
}

// printSummary's output for the folder, and its result.
std::string summaryOf(const std::string& folder, int& result, SizeMeasure measure = SizeMeasure::Apparent) {
    FILE* out = std::tmpfile();
    result = printSummary(folder, 2, out, measure);
    std::rewind(out);
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, got);
    std::fclose(out);
    return text;
}

uint64_t number(const std::string& grouped) {
    std::string digits;
    for (char c : grouped)
        if (c != ',') digits.push_back(c);
    return std::stoull(digits);
}

struct Totals {
    uint64_t bytes = 0, files = 0, folders = 0, unreadable = 0;
};

// The grouped number that ends right before `suffix`, searched from `from`
// on; `from` moves past it. 0 and a test failure when it is not there.
uint64_t numberBefore(const std::string& text, const std::string& suffix, size_t& from) {
    const size_t end = text.find(suffix, from);
    if (end == std::string::npos) {
        ADD_FAILURE() << "no \"" << suffix << "\" in:\n" << text;
        return 0;
    }
    size_t start = end;
    while (start > 0 && (std::isdigit(static_cast<unsigned char>(text[start - 1])) || text[start - 1] == ',')) --start;
    from = end + suffix.size();
    return number(text.substr(start, end - start));
}

// "total: 1.2 MiB (1,234,567 bytes) in 12 files and 3 folders; 0 unreadable
// folders" ("total on disk: " for disk usage)
Totals parseTotals(const std::string& text, const std::string& heading = "total: ") {
    Totals t;
    size_t at = text.find("\n" + heading);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no totals line in:\n" << text;
        return t;
    }
    t.bytes = numberBefore(text, " bytes) in ", at);
    t.files = numberBefore(text, " file", at);
    t.folders = numberBefore(text, " folder", at);
    t.unreadable = numberBefore(text, " unreadable folder", at);
    return t;
}

// The paths of the largest-folder lines, in order: each line ends with an
// absolute path after the sizes.
std::vector<std::string> listedFolders(const std::string& text, const std::string& heading = "largest folders:\n") {
    std::vector<std::string> paths;
    const size_t at = text.find(heading);
    if (at == std::string::npos) return paths;
    std::istringstream lines(text.substr(at + heading.size()));
    for (std::string line; std::getline(lines, line);) {
        const size_t slash = line.find('/');
        if (slash != std::string::npos) paths.push_back(line.substr(slash));
    }
    return paths;
}

}  // namespace

TEST(SummaryTest, TotalsAndLargestFoldersOfAFixtureMatchDu) {
    TempTree tree;
    const std::string root = tree.mkdir("root");
    tree.mkdir("root/small");
    tree.file("root/small/f", 10);
    tree.mkdir("root/large");
    tree.file("root/large/f", 3000000);
    tree.mkdir("root/large/inner");
    tree.file("root/large/inner/g", 2000000);
    tree.mkdir("root/medium");
    tree.file("root/medium/f", 1000000);
    tree.symlink("../large", "root/medium/link");
    tree.file("root/top", 5);
    int result = -1;
    const std::string text = summaryOf(root, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text.substr(0, root.size() + 1), root + "\n");
    const Totals t = parseTotals(text);
    EXPECT_EQ(t.bytes, duBytes(root));
    EXPECT_EQ(t.files, findCount(root, "! -type d"));
    EXPECT_EQ(t.folders, findCount(root, "-type d"));
    EXPECT_EQ(t.unreadable, 0u);
    EXPECT_EQ(listedFolders(text),
              (std::vector<std::string>{root + "large/", root + "large/inner/", root + "medium/", root + "small/"}));
    EXPECT_NE(text.find("4.8 MiB"), std::string::npos) << text;  // large/ in binary units
}

// A sparse file holds much and occupies little; a file of real bytes
// occupies its blocks: by disk usage the order of the folders turns round,
// and the totals are du's default ones. The options pick the measure, the
// last of them winning.
TEST(SummaryTest, DiskUsageCountsBlocksAsDuDoes) {
    TempTree tree;
    const std::string root = tree.mkdir("root");
    tree.mkdir("root/sparse");
    tree.file("root/sparse/hole", 50000000);  // truncated: no blocks
    tree.mkdir("root/dense");
    std::ofstream(tree.path("root/dense/data"), std::ios::binary) << std::string(300000, 'k');
    int result = -1;
    const std::string apparent = summaryOf(root, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(listedFolders(apparent), (std::vector<std::string>{root + "sparse/", root + "dense/"}));
    EXPECT_EQ(apparent.find("on disk"), std::string::npos) << apparent;

    const std::string disk = summaryOf(root, result, SizeMeasure::DiskUsage);
    EXPECT_EQ(result, 0);
    const Totals t = parseTotals(disk, "total on disk: ");
    EXPECT_EQ(t.bytes, duDiskBytes(root));
    EXPECT_LT(t.bytes, uint64_t(1) << 20);
    EXPECT_EQ(t.files, 2u);
    EXPECT_EQ(listedFolders(disk, "largest folders on disk:\n"),
              (std::vector<std::string>{root + "dense/", root + "sparse/"}));

    const auto run = [](std::vector<std::string> args) {
        args.insert(args.begin(), "kelvane");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        EXPECT_EQ(runKelvane(int(args.size()), argv.data()), 0);
        return testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(run({"--summary", "--disk-usage", root}), disk);
    EXPECT_EQ(run({"--apparent-size", "--summary", root}), apparent);
    EXPECT_EQ(run({"--disk-usage", "--summary", "--apparent-size", root}), apparent);
    EXPECT_EQ(run({"--apparent-size", "--disk-usage", "--summary", root}), disk);
    setRootFolder("");
}

TEST(SummaryTest, TotalsOfARealFolderMatchDu) {
    const std::string folder = "/usr/include/";
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0) GTEST_SKIP() << folder << " is not on this system";
    int result = -1;
    const std::string text = summaryOf(folder, result);
    EXPECT_EQ(result, 0);
    const Totals t = parseTotals(text);
    EXPECT_EQ(t.bytes, duBytes(folder));
    EXPECT_EQ(t.files + t.folders + 1, std::stoull(commandOutput("find /usr/include/ | wc -l")));
    EXPECT_EQ(listedFolders(text).size(), kSummaryFolders);
}

TEST(SummaryTest, BadFoldersAndOptionMixesEndWithTheViewersMessageAndCode2) {
    TempTree tree;
    tree.file("plain", 1);
    struct Case {
        std::vector<std::string> args;        // after "kelvane --summary"
        std::vector<std::string> viewerArgs;  // the same mistake without --summary
    };
    const Case cases[] = {
        {{tree.path("missing")}, {tree.path("missing")}},
        {{tree.path("plain")}, {tree.path("plain")}},
        {{""}, {""}},
        {{"--bogus"}, {"--bogus"}},
    };
    const auto run = [](std::vector<std::string> args, std::string& err) {
        args.insert(args.begin(), "kelvane");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        testing::internal::CaptureStderr();
        const int code = runKelvane(int(args.size()), argv.data());
        err = testing::internal::GetCapturedStderr();
        return code;
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--summary"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string summaryErr, viewerErr;
        EXPECT_EQ(run(args, summaryErr), 2) << args.back();
        EXPECT_EQ(run(c.viewerArgs, viewerErr), 2) << args.back();
        EXPECT_EQ(summaryErr, viewerErr);
    }
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--summary", "--screenshot", tree.path("x.png"), tree.root()},
                                               {"--summary", "--size-layout", tree.root()}}) {
        std::string err;
        EXPECT_EQ(run(args, err), 2) << args[1];
        EXPECT_NE(err.find("--summary goes with no other option"), std::string::npos) << err;
    }
}
