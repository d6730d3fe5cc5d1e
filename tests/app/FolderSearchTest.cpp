// FolderSearch: case-insensitive substring matches over a name source,
// handed out in path order, round and round, with names the source learns
// between two calls taken in.
#include "app/FolderSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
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
        {"Documents", "doc", true},   {"Documents", "MENT", true}, {"Documents", "docs", false},
        {"a", "", false},             {"ab", "abc", false},        {"report.PDF", ".pdf", true},
        {"\xC3\x89t\xC3\xA9", "t\xC3\xA9", true},  // other bytes as they are
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderSearch::holds(c.name, c.query), c.holds) << c.name << " / " << c.query;
}

TEST(FolderSearchTest, MatchesComeInPathOrderAndGoRound) {
    std::vector<Name> names = {
        {"/r/", "music", true}, {"/r/", "Musical.txt", false}, {"/r/b/", "old_music", true}, {"/r/", "photos", true},
        {"/r/a/", "music.mp3", false},
    };
    FolderSearch search([&](const FolderSearch::NameVisitor& visit) {
        for (const Name& n : names) visit(n.folder, n.name, n.isFolder);
    });
    search.setQuery("MUSIC");
    // Keys in order: /r/Musical.txt, /r/a/music.mp3, /r/b/old_music, /r/music.
    const std::vector<std::string> expected = {"/r/", "/r/a/", "/r/b/old_music/", "/r/music/", "/r/"};
    for (size_t i = 0; i < expected.size(); ++i) {
        std::string folder;
        ASSERT_TRUE(search.next(folder));
        EXPECT_EQ(folder, expected[i]) << i;
        EXPECT_EQ(search.position(), i % 4 + 1);
        EXPECT_EQ(search.matchCount(), 4u);
    }
    // A name learnt since (a room built) joins in its place: after
    // /r/a/music.mp3, which comes next.
    names.push_back({"/r/a/", "musicbox", true});
    std::string folder;
    ASSERT_TRUE(search.next(folder));
    EXPECT_EQ(folder, "/r/a/");
    ASSERT_TRUE(search.next(folder));
    EXPECT_EQ(folder, "/r/a/musicbox/");
    EXPECT_EQ(search.position(), 3u);
    EXPECT_EQ(search.matchCount(), 5u);

    // A new query starts again from the first match.
    search.setQuery("photo");
    ASSERT_TRUE(search.next(folder));
    EXPECT_EQ(folder, "/r/photos/");
    ASSERT_TRUE(search.next(folder));
    EXPECT_EQ(folder, "/r/photos/");
    EXPECT_EQ(search.matchCount(), 1u);
}

TEST(FolderSearchTest, NothingMatchesNothing) {
    int visits = 0;
    FolderSearch search([&](const FolderSearch::NameVisitor& visit) {
        ++visits;
        visit("/r/", "a", false);
        visit("/r/", "a", false);  // the same name twice counts once
    });
    std::string folder = "unchanged";
    EXPECT_FALSE(search.next(folder)) << "no query yet";
    search.setQuery("zzz");
    EXPECT_FALSE(search.next(folder));
    EXPECT_EQ(folder, "unchanged");
    EXPECT_EQ(search.position(), 0u);
    search.setQuery("A");
    ASSERT_TRUE(search.next(folder));
    EXPECT_EQ(search.matchCount(), 1u);
    EXPECT_GT(visits, 0);
}

}  // namespace
