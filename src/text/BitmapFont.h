// BitmapFont: glyphs from our own text format ("Font.txt"), each compiled
// into a display list holding one glBitmap; printing replays the lists of a
// string's bytes with a single glCallLists.
#pragma once

#include <cstdint>
#include <string>

class BitmapFont {
public:
    // A file that cannot be read (missing, too large, out of memory) draws
    // nothing; problem() then says why, for the caller to report.
    explicit BitmapFont(const char* fileName);
    ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    void print(float x, float y, float z, const char* text) const;
    // printf-style; output beyond 1023 characters is cut.
    void printFormatted(float x, float y, float z, const char* format, ...) const
        __attribute__((format(printf, 5, 6)));

    uint32_t listBase() const { return listBase_; }
    const std::string& problem() const { return problem_; }  // empty when read

private:
    uint32_t listBase_ = 0;  // first of 256 lists; glyph b is listBase_ + b
    std::string problem_;    // why the file gave no glyphs
};
