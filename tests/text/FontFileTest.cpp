// FontFile: the glyph file format read as bytes, without GL.
#include "support/BuildPaths.h"
#include "text/FontFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempTree.h"

namespace {
std::vector<GlyphRecord> parse(const std::string& text) {
    return parseFontFile(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

using Bytes = std::vector<unsigned char>;
}  // namespace

TEST(FontFile, CapitalAIsBottomRowFirstWithTheLeftmostPixelInBitSeven) {
    const auto records = parse("A 5 7 0 1\n.###.\n#...#\n#...#\n#####\n#...#\n#...#\n##..#\n");
    ASSERT_EQ(records.size(), 1u);
    const GlyphRecord& a = records[0];
    EXPECT_EQ(a.code, 'A');
    EXPECT_EQ(a.width, 5);
    EXPECT_EQ(a.height, 7);
    EXPECT_EQ(a.descent, 0);
    EXPECT_EQ(a.spacing, 1);
    // The bottom file row "##..#" comes first, the top row ".###." last.
    EXPECT_EQ(a.bitmap, (Bytes{0xC8, 0x88, 0x88, 0xF8, 0x88, 0x88, 0x70}));
}

TEST(FontFile, NineWideRowsTakeTwoBytesWithColumnEightInBitSevenOfTheSecond) {
    const auto records = parse("W 9 2 0 0\n#.......#\n........#\n");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].bitmap, (Bytes{0x00, 0x80, 0x80, 0x80}));
}

TEST(FontFile, LineEndsHeaderTextAndTheLastLineFeedMakeNoDifference) {
    const std::string lf = "A 3 2 1 2\n#.#\n.#.\nB 1 1 0 0\n#\n";
    const std::string crlf = "A 3 2 1 2\r\n#.#\r\n.#.\r\nB 1 1 0 0\r\n#\r\n";
    const std::string noFinalLf = "A 3 2 1 2 trailing words\n#.# and more\n.#.\nB 1 1 0 0\n#";
    for (const std::string& text : {crlf, noFinalLf}) {
        const auto expected = parse(lf);
        const auto got = parse(text);
        ASSERT_EQ(got.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(got[i].code, expected[i].code);
            EXPECT_EQ(got[i].width, expected[i].width);
            EXPECT_EQ(got[i].height, expected[i].height);
            EXPECT_EQ(got[i].descent, expected[i].descent);
            EXPECT_EQ(got[i].spacing, expected[i].spacing);
            EXPECT_EQ(got[i].bitmap, expected[i].bitmap);
        }
    }
}

TEST(FontFile, NonDigitNumbersCountAsZeroAndTheRowsStayInStep) {
    // Width 'x' is 0, so each of the two row lines is skipped whole; height
    // ' ' in the second record is 0; descent and spacing letters are 0.
    const auto records = parse("A x 2 a b\n#####\n#####\nB 1   z 7\nC 1 1 0 0\n#\n");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].width, 0);
    EXPECT_EQ(records[0].height, 2);
    EXPECT_EQ(records[0].descent, 0);
    EXPECT_EQ(records[0].spacing, 0);
    EXPECT_TRUE(records[0].bitmap.empty());
    EXPECT_EQ(records[1].code, 'B');
    EXPECT_EQ(records[1].height, 0);
    EXPECT_EQ(records[1].spacing, 7);
    EXPECT_EQ(records[2].code, 'C');
    EXPECT_EQ(records[2].bitmap, Bytes{0x80});
}

TEST(FontFile, DataEndingInsideARecordKeepsWhatIsThereAndTheRestClear) {
    const struct {
        const char* name;
        std::string text;
        Bytes bitmap;
    } cases[] = {
        {"inside a row", "A 5 3 0 1\n#####\n##", {0x00, 0xC0, 0xF8}},
        {"after the header", "A 5 3 0 1\n", {0x00, 0x00, 0x00}},
        {"inside the header line", "A 5 3 0 1 some", {0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto records = parse(c.text);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].width, 5);
        EXPECT_EQ(records[0].height, 3);
        EXPECT_EQ(records[0].bitmap, c.bitmap);
    }
    // Fewer than nine bytes cannot make a header: no record at all.
    EXPECT_TRUE(parse("A 5 3 0 ").empty());
    EXPECT_EQ(parse("B 1 1 0 0\n#\nA 5 3 0").size(), 1u);
}

TEST(FontFile, EveryRecordIsReturnedInFileOrder) {
    const auto records = parse("A 1 1 0 0\n#\nA 2 1 0 3\n.#\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].width, 2);
    EXPECT_EQ(records[1].bitmap, Bytes{0x40});
}

// The size cap: a file up to kMaxFontFileBytes is read whole, a larger one
// is refused before anything is read, and the reason is given.
TEST(FontFile, FilesUpToTheCapAreReadAndLargerOnesRefused) {
    TempTree tree;
    struct Case {
        off_t size;
        bool read;
    };
    const Case cases[] = {
        {0, true},
        {off_t(kMaxFontFileBytes), true},
        {off_t(kMaxFontFileBytes) + 1, false},
        {off_t(1) << 30, false},  // sparse: no disk taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string path = tree.path("Font" + std::to_string(c.size) + ".txt");
        tree.file("Font" + std::to_string(c.size) + ".txt", size_t(c.size));
        std::vector<unsigned char> bytes{1, 2, 3};
        std::string problem;
        EXPECT_EQ(readFontFile(path.c_str(), bytes, &problem), c.read);
        if (c.read) {
            EXPECT_EQ(bytes.size(), size_t(c.size));
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_TRUE(bytes.empty());
            EXPECT_EQ(problem, "larger than 16 MiB");
        }
    }
    std::vector<unsigned char> bytes;
    std::string problem;
    EXPECT_FALSE(readFontFile(tree.path("missing.txt").c_str(), bytes, &problem));
    EXPECT_EQ(problem, "No such file or directory");
    EXPECT_FALSE(readFontFile(tree.root().c_str(), bytes, &problem));
    EXPECT_EQ(problem, "not a regular file");
}

// Our own font covers printable ASCII; a font missing some says which and
// how many, a 0-wide record counting as missing and the last record winning.
TEST(FontFile, MissingPrintableGlyphsAreNamed) {
    std::vector<GlyphRecord> records;
    std::string problem;
    ASSERT_TRUE(loadFontRecords((sourceDir() + "/assets/Font.txt").c_str(), records, problem)) << problem;
    EXPECT_EQ(missingPrintableGlyphs(records), "");
    std::vector<GlyphRecord> lacking;
    for (const GlyphRecord& r : records)
        if (r.code != 'B') lacking.push_back(r);
    EXPECT_EQ(missingPrintableGlyphs(lacking), "no glyph for 'B'");
    GlyphRecord blank = records.front();
    blank.code = 'C';
    blank.width = 0;
    lacking.push_back(blank);
    EXPECT_EQ(missingPrintableGlyphs(lacking), "no glyph for 'B' and 1 other printable character");
    EXPECT_EQ(missingPrintableGlyphs({}), "no glyph for '!' and 93 other printable characters");
}
