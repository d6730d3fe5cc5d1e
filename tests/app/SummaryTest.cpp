// `kelvane --summary`: its totals against du and find on a fixture and on a
// real folder, the largest folders in order, and its refusals with the
// viewer's own messages and exit codes.
#include "app/Summary.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "app/Application.h"
#include "support/TempTree.h"

namespace {

std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    ::pclose(pipe);
    return out;
}

uint64_t duBytes(const std::string& folder) {
    return std::stoull(commandOutput("du -s --apparent-size -B1 '" + folder + "' 2>/dev/null"));
}

uint64_t findCount(const std::string& folder, const char* type) {
    return std::stoull(commandOutput("find '" + folder + "' -mindepth 1 " + type + " 2>/dev/null | wc -l"));
}

// printSummary's output for the folder, and its result.
std::string summaryOf(const std::string& folder, int& result) {
    FILE* out = std::tmpfile();
    result = printSummary(folder, 2, out);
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

Totals parseTotals(const std::string& text) {
    const std::regex line(
        R"(total: [0-9.]+ [KMGTPE]?i?B \(([0-9,]+) bytes\) in ([0-9,]+) files? and ([0-9,]+) folders?; ([0-9,]+) unreadable folders?)");
    std::smatch m;
    Totals t;
    if (!std::regex_search(text, m, line)) {
        ADD_FAILURE() << "no totals line in:\n" << text;
        return t;
    }
    t.bytes = number(m[1]);
    t.files = number(m[2]);
    t.folders = number(m[3]);
    t.unreadable = number(m[4]);
    return t;
}

// The paths of the largest-folder lines, in order.
std::vector<std::string> listedFolders(const std::string& text) {
    const std::regex line(R"(\n +[0-9.]+ [KMGTPE]?i?B +([0-9,]+)  ([^\n]*))");
    std::vector<std::string> paths;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        paths.push_back((*it)[2]);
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
    EXPECT_EQ(listedFolders(text), (std::vector<std::string>{root + "large/", root + "large/inner/",
                                                             root + "medium/", root + "small/"}));
    EXPECT_NE(text.find("4.8 MiB"), std::string::npos) << text;  // large/ in binary units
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
        std::vector<std::string> args;  // after "kelvane --summary"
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
    std::string err;
    EXPECT_EQ(run({"--summary", "--screenshot", tree.path("x.png"), tree.root()}, err), 2);
    EXPECT_NE(err.find("--summary goes with no other option"), std::string::npos) << err;
}
