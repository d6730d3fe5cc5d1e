// ShortName: names cut around an ellipsis keep their start and end, and the
// search finds the longest form that fits a width.
#include "text/ShortName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShortNameTest, ShortenedNamesKeepTheStartAndTheEnd) {
    struct Case {
        const char* name;
        size_t kept;
        const char* shortened;
    };
    const Case cases[] = {
        {"llvm-toolchain-14", 6, "llv...-14"},
        {"llvm-toolchain-14", 7, "llvm...-14"},
        {"include", 2, "i...e"},
        {"include", 3, "in...e"},
        {"libexec", 7, "libexec"},  // nothing to cut
        {"ab", 5, "ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(shortenedName(c.name, c.kept), c.shortened) << c.name << " " << c.kept;
}

// A width test of one pixel a byte: the longest text no wider than the
// room, never less than the two kept characters and the ellipsis.
TEST(ShortNameTest, TheLongestFormThatFitsIsChosen) {
    const std::string name = "a-forty-character-long-folder-name-xxxyz";
    for (size_t room = 0; room <= name.size() + 2; ++room) {
        const std::string fitted = fittedName(name, [&](const std::string& text) { return text.size() <= room; });
        SCOPED_TRACE(room);
        if (room >= name.size()) {
            EXPECT_EQ(fitted, name);
        } else if (room < kMinKeptCharacters + 3) {
            EXPECT_EQ(fitted, "") << "not even the shortest form fits";
        } else {
            EXPECT_EQ(fitted.size(), room) << fitted;
            EXPECT_EQ(fitted, shortenedName(name, room - 3));
        }
    }
}

}  // namespace
