// NamePattern: substring and wildcard matching, ASCII case folded, and the
// rank of each match.
#include "scan/NamePattern.h"

#include <gtest/gtest.h>

namespace {

TEST(NamePatternTest, MatchesAndRanks) {
    const int kNone = -1;
    const struct {
        const char* text;
        const char* name;
        int rank;  // NamePattern::Rank, or kNone for no match
    } cases[] = {
        // Without wildcards: anywhere in the name, ranked by where.
        {"stdio.h", "stdio.h", NamePattern::kExact},
        {"STDIO.H", "stdio.h", NamePattern::kExact},
        {"stdio", "stdio.h", NamePattern::kPrefix},
        {"stdio.h", "gstdio.h", NamePattern::kInside},
        {"stdio.h", "stdio.hpp", NamePattern::kPrefix},
        {"stdio.h", "stdio", kNone},
        {"", "anything", kNone},
        {"t\xC3\xA9", "\xC3\x89t\xC3\xA9", NamePattern::kInside},  // other bytes as they are
        {"\xC3\xA9t", "\xC3\x89t\xC3\xA9", kNone},
        // With wildcards: the whole name, every match one rank.
        {"*.iso", "debian.iso", NamePattern::kExact},
        {"*.ISO", "debian.iso", NamePattern::kExact},
        {"*.iso", "debian.iso.part", kNone},
        {"*.iso", ".iso", NamePattern::kExact},
        {"*", "", NamePattern::kExact},
        {"a*b*c", "aXXbYYc", NamePattern::kExact},
        {"a*b*c", "aXXbYY", kNone},
        {"a*b", "abab", NamePattern::kExact},  // the star steps back to find the last b
        {"?.h", "a.h", NamePattern::kExact},
        {"?.h", "ab.h", kNone},
        {"?.h", ".h", kNone},
        {"?.h", "\xC3\xA9.h", NamePattern::kExact},  // one character of two bytes
        {"file??", "file12", NamePattern::kExact},
        {"*std*", "gstdio.h", NamePattern::kExact},
    };
    for (const auto& c : cases) {
        const NamePattern pattern(c.text);
        NamePattern::Rank rank = NamePattern::kInside;
        const bool matched = pattern.match(c.name, rank);
        EXPECT_EQ(matched ? int(rank) : kNone, c.rank) << "\"" << c.text << "\" on \"" << c.name << "\"";
    }
}

// A long run of stars against a name that almost matches must not take
// exponential time: it would hang here.
TEST(NamePatternTest, StarsDoNotBacktrackExponentially) {
    const NamePattern pattern("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b");
    EXPECT_FALSE(pattern.matches(std::string(4000, 'a')));
    EXPECT_TRUE(pattern.matches(std::string(4000, 'a') + "b"));
}

}  // namespace
