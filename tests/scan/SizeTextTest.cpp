// Sizes in binary units and counts with thousands separators, at the edges
// where a unit or a group changes.
#include "scan/SizeText.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(SizeTextTest, HumanSizesChangeUnitWhereTheRoundedFigureWouldReach1024) {
    struct Case {
        uint64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {1024 * 1024 - 52, "1023.9 KiB"},
        {1024 * 1024 - 51, "1.0 MiB"},  // would print as 1024.0 KiB
        {5000000000ull, "4.7 GiB"},
        {UINT64_MAX, "16.0 EiB"},
    };
    for (const Case& c : cases) EXPECT_EQ(humanSize(c.bytes), c.text) << c.bytes;
}

TEST(SizeTextTest, GroupedNumbersPutACommaEveryThreeDigitsFromTheRight) {
    struct Case {
        uint64_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {UINT64_MAX, "18,446,744,073,709,551,615"},
    };
    for (const Case& c : cases) EXPECT_EQ(groupedNumber(c.value), c.text) << c.value;
}
