// printableName: what reaches a terminal for each kind of byte a name can
// hold, ordinary names unchanged.
#include "scan/PrintableName.h"

#include <gtest/gtest.h>

#include <string>

TEST(PrintableNameTest, EscapesWhatATerminalWouldObeyOrCouldNotShow) {
    struct Case {
        std::string name, printed;
    };
    const Case cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"", ""},
        {"a\nb", "a\\nb"},
        {"tab\there\r", "tab\\there\\r"},
        {"\a\b\v\f", "\\a\\b\\v\\f"},
        {"\x1b[31mred", "\\x1b[31mred"},  // an escape sequence
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7f"},
        {"back\\slash", "back\\\\slash"},  // so the form reads back unambiguously
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x81", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x81"},  // valid UTF-8
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},                      // U+00A0, the first kept above ASCII
        {"c1\xc2\x9b", "c1\\xc2\\x9b"},                        // U+009B, a control sequence introducer
        {"latin1 \xe9t\xe9", "latin1 \\xe9t\\xe9"},            // not UTF-8
        {"cut \xe2\x82", "cut \\xe2\\x82"},                    // a sequence cut short
        {"over \xc0\xaf", "over \\xc0\\xaf"},                  // an overlong "/"
        {"sur \xed\xa0\x80", "sur \\xed\\xa0\\x80"},           // a surrogate
        {"big \xf4\x90\x80\x80", "big \\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"lone \x80", "lone \\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(printableName(c.name), c.printed) << c.printed;
}
