// The manual page against the program: the OPTIONS section and --help must
// name exactly the same options, every key the help mentions needs an entry
// under KEYS, and the page and the AppStream data carry the program's version.
// An option or key added to the program without its manual entry fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/Application.h"
#include "platform/GlWindow.h"
#include "support/BuildPaths.h"

namespace {

const std::string kDist = sourceDir() + "/dist/";

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// What the program prints for these arguments on standard output.
std::string programOutput(std::vector<std::string> args) {
    args.insert(args.begin(), "kelvane");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    GlWindow window;  // made only by a run that opens the viewer
    EXPECT_EQ(runKelvane(int(args.size()), argv.data(), window), 0);
    return testing::internal::GetCapturedStdout();
}

// roff's "\-" is a plain minus.
std::string unescape(std::string word) {
    for (size_t at; (at = word.find("\\-")) != std::string::npos;) word.replace(at, 2, "-");
    return word;
}

// The first word of each ".TP" entry's tag line, per section (".SH NAME").
std::set<std::string> manTags(const std::string& page, const std::string& section) {
    std::set<std::string> tags;
    const std::vector<std::string> all = lines(page);
    std::string current;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].rfind(".SH ", 0) == 0) current = all[i].substr(4);
        if (current != section || all[i] != ".TP" || i + 1 >= all.size()) continue;
        std::istringstream tag(all[i + 1]);
        std::string macro, word;
        tag >> macro >> word;
        EXPECT_TRUE(macro == ".B" || macro == ".BI" || macro == ".BR") << "tag line: " << all[i + 1];
        tags.insert(unescape(word));
    }
    return tags;
}

// Options of the help's option lines ("  --screenshot FILE.png  text"): the
// words starting with "-" in the first column.
std::set<std::string> helpOptions(const std::string& help) {
    std::set<std::string> options;
    for (const std::string& line : lines(help)) {
        if (line.rfind("  -", 0) != 0) continue;
        const std::string column = line.substr(2, line.find("  ", 2) - 2);
        std::istringstream words(column);
        for (std::string w; words >> w;) {
            if (!w.empty() && w.back() == ',') w.pop_back();
            if (w[0] == '-') options.insert(w);
        }
    }
    return options;
}

// Keys the help's "Keys:" paragraph names: single capitals, "Space", and
// "arrows" for the four arrow keys.
std::set<std::string> helpKeys(const std::string& help) {
    std::set<std::string> keys;
    const size_t from = help.find("Keys:");
    if (from == std::string::npos) return keys;
    const std::string paragraph = help.substr(from + 5, help.find("\n\n", from) - from - 5);
    std::string word;
    for (size_t i = 0; i <= paragraph.size(); ++i) {
        const char c = i < paragraph.size() ? paragraph[i] : ' ';
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += c;
            continue;
        }
        if (word.size() == 1 && std::isupper(static_cast<unsigned char>(word[0]))) keys.insert(word);
        if (word == "Space") keys.insert(word);
        if (word == "arrows") keys.insert({"Left", "Right", "Up", "Down"});
        word.clear();
    }
    return keys;
}

std::string join(const std::set<std::string>& words) {
    std::string all;
    for (const std::string& w : words) all += (all.empty() ? "" : " ") + w;
    return all;
}

std::set<std::string> without(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::set<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

TEST(ManPageTest, OptionsAreTheHelpsOptions) {
    const std::string page = readText(kDist + "kelvane.1");
    ASSERT_FALSE(page.empty());
    const std::set<std::string> help = helpOptions(programOutput({"--help"}));
    const std::set<std::string> man = manTags(page, "OPTIONS");
    ASSERT_FALSE(help.empty()) << "no option lines found in --help";
    EXPECT_TRUE(without(help, man).empty()) << "in --help, missing from the manual: " << join(without(help, man));
    EXPECT_TRUE(without(man, help).empty()) << "in the manual, missing from --help: " << join(without(man, help));
}

TEST(ManPageTest, EveryKeyTheHelpNamesHasAnEntry) {
    const std::string page = readText(kDist + "kelvane.1");
    const std::set<std::string> help = helpKeys(programOutput({"--help"}));
    const std::set<std::string> man = manTags(page, "KEYS");
    ASSERT_GE(help.size(), 10u) << "the help's Keys paragraph was not found: " << join(help);
    EXPECT_TRUE(without(help, man).empty()) << "keys missing from the manual: " << join(without(help, man));
}

TEST(ManPageTest, ParsersSeeWhatTheyMustSee) {
    // The two readers above on small texts, so a parser that sees nothing
    // cannot pass the comparisons by agreeing on an empty set.
    const std::string page = ".SH OPTIONS\n.TP\n.BI \\-\\-out \" FILE\"\ntext\n.TP\n.B \\-v\n.SH KEYS\n.TP\n.B Q\n";
    EXPECT_EQ(join(manTags(page, "OPTIONS")), "--out -v");
    EXPECT_EQ(join(manTags(page, "KEYS")), "Q");
    const std::string help =
        "Options:\n  -v, --verbose  say more\n  --out FILE  write\nnot --this\n\n"
        "Keys: Q quits, arrows turn, Space jumps. Close it.\n";
    EXPECT_EQ(join(helpOptions(help)), "--out --verbose -v");
    EXPECT_EQ(join(helpKeys(help)), "Down Left Q Right Space Up");
}

TEST(ManPageTest, PageAndAppStreamDataCarryTheVersion) {
    const std::string version = programOutput({"--version"});  // "kelvane 0.1.0\n"
    ASSERT_EQ(version.rfind("kelvane ", 0), 0u) << version;
    const std::string number = version.substr(8, version.find('\n') - 8);
    const std::string page = readText(kDist + "kelvane.1");
    EXPECT_NE(page.find("\"Kelvane " + number + "\""), std::string::npos) << "the .TH line names another version";
    const std::string metainfo = readText(kDist + "org.kelvane.Kelvane.metainfo.xml");
    EXPECT_NE(metainfo.find("<release version=\"" + number + "\""), std::string::npos)
        << "no AppStream release for " << number;
    const std::string changelog = readText(kDist + "changelog");
    EXPECT_EQ(changelog.rfind("kelvane (" + number + ")", 0), 0u)
        << "the package changelog starts with another version";
}

}  // namespace
