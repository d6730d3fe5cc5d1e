// BitmapFont: glyphs from our own text format ("Font.txt"), each compiled
// into a display list holding one glBitmap; printing replays the lists of a
// string's bytes with a single glCallLists.
#pragma once

#include <cstdint>

class BitmapFont {
public:
    explicit BitmapFont(const char* fileName);  // reports nothing; a missing file draws nothing
    ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    void print(float x, float y, float z, const char* text) const;
    // printf-style; output beyond 1023 characters is cut.
    void printFormatted(float x, float y, float z, const char* format, ...) const
        __attribute__((format(printf, 5, 6)));

    uint32_t listBase() const { return listBase_; }

private:
    uint32_t listBase_ = 0;  // first of 256 lists; glyph b is listBase_ + b
};
