// FolderSearch: case-insensitive substring matches over a name source,
// handed out in path order, round and round, with names the source learns
// between two calls taken in.
#include "app/FolderSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Name {
    std::string folder, name;
    bool isFolder;
};

TEST(FolderSearchTest, HoldsIgnoresAsciiCaseOnly) {
    const struct {
        const char* name;
        const char* query;
        bool holds;
    } cases[] = {
        {"Documents", "doc", true},
        {"Documents", "MENT", true},
        {"Documents", "docs", false},
        {"a", "", false},
        {"ab", "abc", false},
        {"report.PDF", ".pdf", true},
        {"\xC3\x89t\xC3\xA9", "t\xC3\xA9", true},  // other bytes as they are
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderSearch::holds(c.name, c.query), c.holds) << c.name << " / " << c.query;
}

// A source over a fixed list of names, as the built rooms give them.
FolderSearch::MatchSource listSource(const std::vector<Name>& names) {
    return [&names](const std::string& query, std::vector<std::string>& paths) {
        for (const Name& n : names)
            if (FolderSearch::holds(n.name, query)) paths.push_back(n.folder + n.name + (n.isFolder ? "/" : ""));
    };
}

TEST(FolderSearchTest, MatchesComeInPathOrderAndGoRound) {
    std::vector<Name> names = {
        {"", "music", true},  {"", "Musical.txt", false}, {"b/", "old_music", true},
        {"", "photos", true}, {"a/", "music.mp3", false},
    };
    FolderSearch search(listSource(names));
    search.setQuery("MUSIC");
    // Paths in order: Musical.txt, a/music.mp3, b/old_music/, music/; a
    // file's folder is the one to go to ("" the root).
    const std::vector<std::string> expected = {"", "a/", "b/old_music/", "music/", ""};
    for (size_t i = 0; i < expected.size(); ++i) {
        std::string folder = "unset";
        ASSERT_TRUE(search.next(folder));
        EXPECT_EQ(folder, expected[i]) << i;
        EXPECT_EQ(search.position(), i % 4 + 1);
        EXPECT_EQ(search.matchCount(), 4u);
    }
    // A name learnt since (a room built) joins in its place: after
    // a/music.mp3, which comes next.
    names.push_back({"a/", "musicbox", true});
    std::string folder;
    ASSERT_TRUE(search.next(folder));
    EXPECT_EQ(folder, "a/");
    ASSERT_TRUE(search.next(folder));
    EXPECT_EQ(folder, "a/musicbox/");
    EXPECT_EQ(search.position(), 3u);
    EXPECT_EQ(search.matchCount(), 5u);

    // A new query starts again from the first match.
    search.setQuery("photo");
    ASSERT_TRUE(search.next(folder));
    EXPECT_EQ(folder, "photos/");
    ASSERT_TRUE(search.next(folder));
    EXPECT_EQ(folder, "photos/");
    EXPECT_EQ(search.matchCount(), 1u);
}

// With a generation, the source is asked once per query and again only
// when it learnt names: Enter steps through the kept matches.
TEST(FolderSearchTest, TheSourceIsAskedOncePerQueryUntilItLearnsNames) {
    std::vector<Name> names = {{"", "music", true}, {"a/", "music.mp3", false}};
    uint64_t generation = 1;
    int asked = 0;
    const FolderSearch::MatchSource source = listSource(names);
    FolderSearch search(
        [&](const std::string& query, std::vector<std::string>& paths) {
            ++asked;
            source(query, paths);
        },
        [&] { return generation; });
    search.setQuery("music");
    std::string folder;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(search.next(folder));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(search.position(), 1u) << "five steps round two matches";

    names.push_back({"b/", "musicbox", true});
    ASSERT_TRUE(search.next(folder));
    EXPECT_EQ(asked, 1) << "the same generation: the kept matches";
    EXPECT_EQ(search.matchCount(), 2u);
    EXPECT_EQ(folder, "music/");
    ++generation;
    ASSERT_TRUE(search.next(folder));  // round to the first again
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(search.matchCount(), 3u);
    ASSERT_TRUE(search.next(folder));
    EXPECT_EQ(folder, "b/musicbox/");
    EXPECT_EQ(asked, 2);

    search.setQuery("box");
    ASSERT_TRUE(search.next(folder));
    ASSERT_TRUE(search.next(folder));
    EXPECT_EQ(asked, 3) << "a new query is asked for once";
}

TEST(FolderSearchTest, NothingMatchesNothing) {
    int asked = 0;
    FolderSearch search([&](const std::string& query, std::vector<std::string>& paths) {
        ++asked;
        if (FolderSearch::holds("a", query)) {
            paths.push_back("a");
            paths.push_back("a");  // the same path twice counts once
        }
    });
    std::string folder = "unchanged";
    EXPECT_FALSE(search.next(folder)) << "no query yet";
    EXPECT_EQ(asked, 0);
    search.setQuery("zzz");
    EXPECT_FALSE(search.next(folder));
    EXPECT_EQ(folder, "unchanged");
    EXPECT_EQ(search.position(), 0u);
    search.setQuery("A");
    ASSERT_TRUE(search.next(folder));
    EXPECT_EQ(folder, "");
    EXPECT_EQ(search.matchCount(), 1u);
}

}  // namespace
