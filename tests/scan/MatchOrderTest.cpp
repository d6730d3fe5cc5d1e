// MatchOrder: the list's order, best first: exact name, then names that
// begin with the text, then the rest; within each, shorter paths (fewer
// folders, then fewer bytes) first, then by name, then by folder.
#include "scan/MatchOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(MatchOrderTest, RanksPathsBestFirst) {
    const struct {
        const char* text;
        std::vector<std::string> paths;
        std::vector<std::string> expected;
    } cases[] = {
        // The tree of the complaint: gstdio.h and ustdio.h came before stdio.h.
        {"stdio.h",
         {"glib/gstdio.h", "unicode/ustdio.h", "x86_64-linux-gnu/bits/stdio.h", "stdio.h", "c++/stdio.h.in",
          "stdio_ext.h"},
         {"stdio.h", "x86_64-linux-gnu/bits/stdio.h", "c++/stdio.h.in", "glib/gstdio.h", "unicode/ustdio.h"}},
        // Within a rank: fewer folders first, then fewer bytes, then the
        // name, then the folder; folders and files alike.
        {"log",
         {"b/log", "a/log", "log/", "var/log/", "x/y/log", "blog", "zz/log"},
         {"log/", "a/log", "b/log", "zz/log", "var/log/", "x/y/log", "blog"}},
        {"*.iso",
         {"isos/b.iso", "a.iso", "a.iso.part", "c.ISO", "deep/er/z.iso"},
         {"a.iso", "c.ISO", "isos/b.iso", "deep/er/z.iso"}},
        {"", {"a", "b"}, {}},
        {"none", {"a", "b/"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(rankPaths(NamePattern(c.text), c.paths), c.expected) << c.text;
}

// The order never depends on the order the names came in.
TEST(MatchOrderTest, TheInputOrderDoesNotMatter) {
    std::vector<std::string> paths = {"a/x", "b/x", "x", "c/d/x", "ax", "xa", "b/xa/"};
    const std::vector<std::string> first = rankPaths(NamePattern("x"), paths);
    std::reverse(paths.begin(), paths.end());
    EXPECT_EQ(rankPaths(NamePattern("x"), paths), first);
    EXPECT_EQ(first.front(), "x");
}

}  // namespace
