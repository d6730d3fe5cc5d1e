// FontFile: the GL-free reading of our glyph file format ("Font.txt").
// A file is a run of records, each a header line whose first nine bytes are
// the code byte, a separator, W, a separator, H, a separator, D, a separator
// and S (one digit each, anything else counting as 0), then H row lines, top
// row first, whose first W bytes are pixels ('#' set). Only "\n" ends a line.
// BitmapFont compiles the records this returns into display lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GlyphRecord {
    unsigned char code = 0;  // character code the record defines
    uint8_t width = 0;       // W, pixels (0..9)
    uint8_t height = 0;      // H, pixels (0..9)
    uint8_t descent = 0;     // D: rows below the baseline
    uint8_t spacing = 0;     // S: blank pixels after the glyph; advance is W + S
    // glBitmap layout at unpack alignment 1: rows of ceil(W / 8) bytes, bottom
    // row first, leftmost pixel in the most significant bit.
    std::vector<unsigned char> bitmap;
};

// Bytes of one bitmap row for a glyph W pixels wide.
inline std::size_t glyphRowBytes(unsigned width) { return (width + 7) / 8; }

// Every record in file order; a later record for a code does not replace an
// earlier one here (the font compiles them in order, so the last one wins).
// Reading stops when fewer than nine bytes are left for a header. A record
// cut short by the end of the data keeps its header and the pixels it has;
// the missing ones are clear.
std::vector<GlyphRecord> parseFontFile(const unsigned char* data, std::size_t size);

// The largest font file read. A full font (256 glyphs of at most 9 x 9
// pixels) takes under 30 kB; 16 MiB leaves room for any comments a
// hand-edited file carries, while a huge file cannot hold up start-up or
// claim gigabytes.
constexpr std::size_t kMaxFontFileBytes = std::size_t(16) << 20;

// The whole file as bytes; false when it cannot be opened or read, is not a
// regular file (a FIFO or a device would block or never end) or is larger
// than kMaxFontFileBytes. problem, when given, then says why.
bool readFontFile(const char* fileName, std::vector<unsigned char>& bytes, std::string* problem = nullptr);

// What is wrong with a font whose records leave printable ASCII characters
// ("!" to "~") without a glyph (none defined, or defined 0 pixels wide):
// "no glyph for 'A' and 93 other printable characters"; empty for a font
// that has them all. Names and the help would show gaps with such a font:
// it is damaged, or not ours.
std::string missingPrintableGlyphs(const std::vector<GlyphRecord>& records);

// Reads and parses the file. False, with records empty and problem saying
// why, when readFontFile fails or memory runs out on the way: a font that
// cannot be had is no failure of the program, only an empty overlay.
bool loadFontRecords(const char* fileName, std::vector<GlyphRecord>& records, std::string& problem);
