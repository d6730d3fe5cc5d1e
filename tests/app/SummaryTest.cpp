// `kelvane --summary`: its totals against du and find on a fixture and on a
// real folder, the largest folders in order, disk usage against du's
// default count, and its refusals with the viewer's own messages and exit
// codes.
#include "app/Summary.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "app/RootPath.h"
#include "platform/GlWindow.h"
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
std::string summaryOf(const std::string& folder, int& result, const SummaryOptions& options = SummaryOptions()) {
    FILE* out = std::tmpfile();
    result = printSummary(folder, 2, out, options);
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

    SummaryOptions onDisk;
    onDisk.measure = SizeMeasure::DiskUsage;
    const std::string disk = summaryOf(root, result, onDisk);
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
        GlWindow window;  // the summary makes none
        EXPECT_EQ(runKelvane(int(args.size()), argv.data(), window), 0);
        return testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(run({"--summary", "--disk-usage", root}), disk);
    EXPECT_EQ(run({"--apparent-size", "--summary", root}), apparent);
    EXPECT_EQ(run({"--disk-usage", "--summary", "--apparent-size", root}), apparent);
    EXPECT_EQ(run({"--apparent-size", "--disk-usage", "--summary", root}), disk);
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
        GlWindow window;
        const int code = runKelvane(int(args.size()), argv.data(), window);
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

// A folder name that holds a newline and an escape sequence is printed
// escaped: one line per folder, nothing for the terminal to obey.
TEST(SummaryTest, NamesAreEscapedInTheTable) {
    TempTree tree;
    const std::string root = tree.mkdir("root");
    tree.mkdir("root/two\nlines\x1b[2J");
    tree.file("root/two\nlines\x1b[2J/f", 100);
    int result = -1;
    const std::string text = summaryOf(root, result);
    EXPECT_EQ(result, 0);
    EXPECT_NE(text.find(root + "two\\nlines\\x1b[2J/\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
}

namespace {

// A fixture with sizes chosen so every listing has one right order:
//   big/inner/huge 50,000   big/small 10   mid/f 30,000   mid/x.log 7,000
//   top.log 900   "odd \"name\"\n"/f 20,000
struct ScriptFixture {
    TempTree tree;
    std::string root = tree.mkdir("root");
    ScriptFixture() {
        tree.mkdir("root/big");
        tree.mkdir("root/big/inner");
        tree.file("root/big/inner/huge", 50000);
        tree.file("root/big/small", 10);
        tree.mkdir("root/mid");
        tree.file("root/mid/f", 30000);
        tree.file("root/mid/x.log", 7000);
        tree.file("root/top.log", 900);
        tree.mkdir("root/odd \"name\"\n");
        tree.file("root/odd \"name\"\n/f", 20000);
    }
};

// The NUL-ended records as (bytes, path) pairs; a test failure for a record
// without its tab.
std::vector<std::pair<uint64_t, std::string>> records(const std::string& text) {
    std::vector<std::pair<uint64_t, std::string>> parsed;
    size_t start = 0;
    for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
        const std::string record = text.substr(start, end - start);
        const size_t tab = record.find('\t');
        if (tab == std::string::npos || tab == 0) {
            ADD_FAILURE() << "no tab in record: " << record;
            continue;
        }
        parsed.emplace_back(std::stoull(record.substr(0, tab)), record.substr(tab + 1));
    }
    EXPECT_EQ(start, text.size()) << "the output does not end with a NUL";
    return parsed;
}

}  // namespace

// -0 with --top, --depth and --files: the right rows in the right order,
// sizes in whole bytes, names byte for byte.
TEST(SummaryTest, RecordsListTheChosenRowsWithExactNames) {
    ScriptFixture f;
    const std::string& root = f.root;
    const uint64_t total = duBytes(root);
    struct Case {
        size_t top, depth;
        bool files;
        std::vector<std::string> paths;  // after the root's record, relative to it
    };
    const Case cases[] = {
        {2, 0, false, {"big/", "big/inner/"}},
        {3, 1, false, {"big/", "mid/", "odd \"name\"\n/"}},
        {3, 0, true, {"big/inner/huge", "mid/f", "odd \"name\"\n/f"}},
        {0, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths.empty() ? "none" : c.paths[0]);
        SummaryOptions options;
        options.format = SummaryOptions::Format::Nul;
        options.top = c.top;
        options.depth = c.depth;
        options.files = c.files;
        int result = -1;
        const auto got = records(summaryOf(root, result, options));
        EXPECT_EQ(result, 0);
        ASSERT_EQ(got.size(), c.paths.size() + 1);
        EXPECT_EQ(got[0], std::make_pair(total, root));
        for (size_t i = 0; i < c.paths.size(); ++i) {
            EXPECT_EQ(got[i + 1].second, root + c.paths[i]);
            const std::string& path = got[i + 1].second;
            const uint64_t expected = c.files ? std::stoull(commandOutput("stat -c %s '" + path + "'")) : duBytes(path);
            EXPECT_EQ(got[i + 1].first, expected);
        }
    }
}

// --exclude leaves out files and whole folders by name; --json is one valid
// object with the same figures, names exact.
TEST(SummaryTest, ExcludesLeaveEntriesOutAndJsonCarriesTheFigures) {
    ScriptFixture f;
    const std::string& root = f.root;
    SummaryOptions options;
    options.format = SummaryOptions::Format::Nul;
    options.rules.excludes = {"*.log", "inner"};
    int result = -1;
    const auto got = records(summaryOf(root, result, options));
    ASSERT_FALSE(got.empty());
    const uint64_t inner = duBytes(root + "big/inner/");
    EXPECT_EQ(got[0].first, duBytes(root) - 7000 - 900 - inner);

    options.format = SummaryOptions::Format::Json;
    options.top = 2;
    const std::string json = summaryOf(root, result, options);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1) << json;  // one line, names' newlines escaped
    const std::string python = commandOutput("command -v python3");
    if (python.empty()) GTEST_SKIP() << "no python3 to read the JSON back";
    TempTree scratch;
    const std::string file = scratch.path("summary.json");
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(json.data(), 1, json.size(), out);
    std::fclose(out);
    const std::string read = commandOutput(
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
        "print(d[\"bytes\"], d[\"files\"], d[\"excluded\"], len(d[\"largest_folders\"]), "
        "repr(d[\"largest_folders\"][1][\"path\"]), d[\"largest_folders\"][0][\"bytes\"])' '" +
        file + "'");
    EXPECT_EQ(read, std::to_string(got[0].first) + " 3 3 2 '" + root + "odd \"name\"\\n/' " +
                        std::to_string(duBytes(root + "mid/") - 7000) + "\n")
        << json;
}

namespace {

// A file system mounted on a folder for the test's length; unmounted before
// the fixture's tree is removed.
struct Mount {
    std::string at;
    bool mounted = false;
    Mount(const std::string& type, std::string folder) : at(std::move(folder)) {
        mounted = ::mount("none", at.c_str(), type.c_str(), 0, nullptr) == 0;
    }
    ~Mount() {
        if (mounted) ::umount2(at.c_str(), MNT_DETACH);
    }
};

}  // namespace

// Kernel file systems below the root are skipped and named unless asked
// for; -x skips every other file system.
TEST(SummaryTest, KernelAndOtherFileSystemsAreSkippedAndNamed) {
    ScriptFixture f;
    const std::string& root = f.root;
    const std::string other = f.tree.mkdir("root/other");
    const std::string queues = f.tree.mkdir("root/queues");
    Mount tmpfs("tmpfs", other), mqueue("mqueue", queues);
    if (!tmpfs.mounted || !mqueue.mounted) GTEST_SKIP() << "cannot mount file systems here";
    std::FILE* file = std::fopen((other + "g").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("12345", file);
    std::fclose(file);
    struct Case {
        bool oneFileSystem, includeKernfs;
        std::vector<std::string> skipped;  // lines
        bool otherCounted;
    };
    const Case cases[] = {
        {false, false, {"skipped: " + queues + " (mqueue)"}, true},
        {false, true, {}, true},
        {true,
         false,
         {"skipped: " + other + " (another file system)", "skipped: " + queues + " (another file system)"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.oneFileSystem) + std::to_string(c.includeKernfs));
        SummaryOptions options;
        options.rules.oneFileSystem = c.oneFileSystem;
        options.rules.skipKernelFileSystems = !c.includeKernfs;
        int result = -1;
        const std::string text = summaryOf(root, result, options);
        EXPECT_EQ(result, 0);
        std::vector<std::string> skipped;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("skipped: ", 0) == 0) skipped.push_back(line);
        std::sort(skipped.begin(), skipped.end());
        EXPECT_EQ(skipped, c.skipped) << text;
        EXPECT_EQ(text.find("  " + other + "\n") != std::string::npos, c.otherCounted) << text;
    }
}
