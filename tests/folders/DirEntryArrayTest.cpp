// The compact listing: entries read back as they went in (names of any
// length, empty ones, both sizes), across the block's growth; names stay C
// strings; copies are exact and independent; moves and clears leave an
// empty listing that can be filled again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "folders/DirEntryArray.h"

namespace {

struct Expected {
    std::string name;
    uint64_t size;
    uint64_t diskBytes = 0;
};

// Every entry, by index and by iteration, with its NUL after the name.
void expectHolds(const DirEntryArray& array, const std::vector<Expected>& expected) {
    ASSERT_EQ(array.size(), expected.size());
    EXPECT_EQ(array.empty(), expected.empty());
    size_t k = 0;
    for (const DirEntry& e : array) {
        ASSERT_LT(k, expected.size());
        EXPECT_EQ(e.name, expected[k].name) << k;
        EXPECT_EQ(e.size, expected[k].size) << k;
        EXPECT_EQ(e.diskBytes, expected[k].diskBytes) << k;
        EXPECT_EQ(e.name.data()[e.name.size()], '\0') << k;
        EXPECT_EQ(std::strlen(e.name.data()), expected[k].name.size()) << k;
        EXPECT_EQ(array[k].name, expected[k].name) << k;
        ++k;
    }
    EXPECT_EQ(k, expected.size());
}

DirEntryArray filled(const std::vector<Expected>& entries) {
    DirEntryArray array;
    for (const Expected& e : entries) array.push_back(DirEntry{e.name, e.size, e.diskBytes});
    return array;
}

// Names of many lengths: past the first block's slots and bytes, a name
// longer than a whole doubled block, an empty name, bytes above 127; sizes
// up to the largest 64-bit one, disk usage apart from the apparent size.
std::vector<Expected> mixedEntries() {
    std::vector<Expected> out;
    for (uint32_t k = 0; k < 40; ++k) out.push_back({std::string(k % 17 + 1, char('a' + k % 26)), k * 1000, k * 1024});
    out.push_back({std::string(600, 'L'), 0xFFFFFFFFu});
    out.push_back({"four GiB", uint64_t(1) << 32, 0});  // sparse
    out.push_back({"", 3});
    out.push_back({"largest", UINT64_MAX, UINT64_MAX - 511});
    out.push_back({"caf\xc3\xa9 \xff\x01", 7});
    for (uint32_t k = 0; k < 20; ++k) out.push_back({"n" + std::to_string(k), k});
    return out;
}

}  // namespace

TEST(DirEntryArrayTest, EntriesReadBackAsTheyWentInAcrossGrowth) {
    const std::vector<std::vector<Expected>> cases = {
        {},
        {{"one", 1}},
        {{"", 0}},
        mixedEntries(),
    };
    for (const std::vector<Expected>& c : cases) {
        SCOPED_TRACE("entries: " + std::to_string(c.size()));
        DirEntryArray array = filled(c);
        expectHolds(array, c);
        array.shrink_to_fit();
        expectHolds(array, c);
    }
}

TEST(DirEntryArrayTest, CopiesAreExactAndIndependentOfTheOriginal) {
    const std::vector<Expected> entries = mixedEntries();
    DirEntryArray original = filled(entries);
    size_t nameBytes = 0;
    for (const Expected& e : entries) nameBytes += e.name.size() + 1;

    const DirEntryArray copy(original);
    expectHolds(copy, entries);
    // Twenty bytes per entry and the names with their NULs, nothing more.
    EXPECT_EQ(copy.capacityBytes(), entries.size() * 20 + nameBytes);
    EXPECT_NE(copy[0].name.data(), original[0].name.data());

    DirEntryArray assigned{DirEntry{"old", 1}};
    assigned = original;
    original.clear();
    original.push_back(DirEntry{"changed", 9});
    expectHolds(assigned, entries);
    expectHolds(copy, entries);
    expectHolds(original, {{"changed", 9}});

    original.shrink_to_fit();
    EXPECT_EQ(original.capacityBytes(), 20u + 8u);
    EXPECT_EQ(DirEntryArray().capacityBytes(), 0u);
    EXPECT_EQ(DirEntryArray(DirEntryArray()).capacityBytes(), 0u);
}

TEST(DirEntryArrayTest, MovesHandOverTheBlockAndLeaveAnEmptyListing) {
    const std::vector<Expected> entries = mixedEntries();
    DirEntryArray source = filled(entries);
    const char* firstName = source[0].name.data();

    DirEntryArray moved(std::move(source));
    expectHolds(moved, entries);
    EXPECT_EQ(moved[0].name.data(), firstName);  // the same block, not a copy
    expectHolds(source, {});                     // NOLINT(bugprone-use-after-move)
    source.push_back(DirEntry{"again", 2});
    expectHolds(source, {{"again", 2}});

    DirEntryArray target{DirEntry{"replaced", 5}};
    target = std::move(moved);
    expectHolds(target, entries);
    expectHolds(moved, {});  // NOLINT(bugprone-use-after-move)
}

TEST(DirEntryArrayTest, ClearKeepsTheBlockForTheNextListingAndShrinkGivesItBack) {
    DirEntryArray array = filled(mixedEntries());
    const size_t grownBytes = array.capacityBytes();
    array.clear();
    expectHolds(array, {});
    EXPECT_EQ(array.capacityBytes(), grownBytes);
    array.push_back(DirEntry{"short", 4});
    expectHolds(array, {{"short", 4}});
    EXPECT_EQ(array.capacityBytes(), grownBytes);  // filled again without growing
    array.clear();
    array.shrink_to_fit();
    EXPECT_EQ(array.capacityBytes(), 0u);
    expectHolds(array, {});
}
