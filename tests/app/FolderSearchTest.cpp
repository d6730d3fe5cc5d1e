// FolderSearch over the built rooms' names: the list in match order, the
// choice moved with Up and Down within it, Enter going to the chosen match
// and then on to the next, the choice following its match when the rooms
// learn names, and a new text starting again from the best.
#include "app/FolderSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A source over a fixed list of paths, as the built rooms give them.
FolderSearch::RoomsSource listSource(const std::vector<std::string>& paths) {
    return [&paths](const NamePattern& pattern, std::vector<SearchRow>& rows) {
        for (const std::string& p : paths) {
            std::string name = p;
            if (!name.empty() && name.back() == '/') name.pop_back();
            name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
            if (!pattern.matches(name)) continue;
            SearchRow row;
            row.path = p;
            row.isFolder = p.back() == '/';
            rows.push_back(row);
            rows.push_back(row);  // the same path twice counts once
        }
    };
}

std::vector<std::string> listed(const FolderSearch& search) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < search.count(); ++i) {
        SearchRow row;
        EXPECT_TRUE(search.row(i, row));
        paths.push_back(row.path);
    }
    return paths;
}

std::string goal(FolderSearch& search) {
    SearchRow row;
    return search.nextGoal(row) ? row.path : "(none)";
}

TEST(FolderSearchTest, UpDownChooseAndEnterGoesThenStepsOn) {
    std::vector<std::string> paths = {"b/music", "music/", "a/musical.txt", "photos/", "old_music/"};
    uint64_t generation = 1;
    FolderSearch search(listSource(paths), [&] { return generation; });
    search.setQuery("MUSIC");
    EXPECT_FALSE(search.ready()) << "not asked yet";
    search.update();
    ASSERT_TRUE(search.ready());
    EXPECT_EQ(listed(search), (std::vector<std::string>{"music/", "b/music", "a/musical.txt", "old_music/"}));

    EXPECT_EQ(search.chosen(), 0u);
    search.choose(-1);
    EXPECT_EQ(search.chosen(), 0u) << "the choice stays within the list";
    search.choose(+2);
    EXPECT_EQ(search.chosen(), 2u);
    search.choose(+10);
    EXPECT_EQ(search.chosen(), 3u);
    search.choose(-2);
    EXPECT_EQ(goal(search), "b/music") << "Enter goes to the chosen match";
    EXPECT_EQ(goal(search), "a/musical.txt") << "Enter again goes on to the next";
    EXPECT_EQ(goal(search), "old_music/");
    EXPECT_EQ(goal(search), "music/") << "after the last, the first";
    EXPECT_EQ(search.chosen(), 0u);

    // A room built meanwhile adds a better match: the choice stays on the
    // match it was on, now second, and Enter goes on from there.
    search.choose(+1);
    ASSERT_EQ(search.chosen(), 1u);
    paths.push_back("music");
    ++generation;
    search.update();
    EXPECT_EQ(listed(search), (std::vector<std::string>{"music", "music/", "b/music", "a/musical.txt", "old_music/"}));
    EXPECT_EQ(search.chosen(), 2u);
    EXPECT_EQ(goal(search), "b/music");

    // A new text starts from its best match.
    search.setQuery("photo");
    search.update();
    EXPECT_EQ(search.chosen(), 0u);
    EXPECT_EQ(goal(search), "photos/");
    EXPECT_EQ(goal(search), "photos/") << "one match: Enter stays on it";
}

TEST(FolderSearchTest, NothingMatchesNothing) {
    const std::vector<std::string> paths = {"a", "b/"};
    FolderSearch search(listSource(paths), FolderSearch::Generation());
    EXPECT_EQ(goal(search), "(none)") << "no text yet";
    for (const char* text : {"", "zzz"}) {
        search.setQuery(text);
        search.update();
        EXPECT_TRUE(search.ready());
        EXPECT_EQ(search.count(), 0u);
        search.choose(+1);
        EXPECT_EQ(search.chosen(), 0u);
        EXPECT_EQ(goal(search), "(none)") << text;
    }
}

}  // namespace
