// BitmapFont: glyphs from our own text format ("Font.txt"), drawn with the
// pixels glBitmap would give, but from one alpha texture (the atlas) as
// textured quads: one display list per character code draws its glyph's quad
// and moves on by the glyph's advance, and printing replays the lists of a
// string's bytes with a single glCallLists from the raster position's pixel.
#pragma once

#include <cstdint>
#include <string>

class GlState;

class BitmapFont {
public:
    // A file that cannot be read (missing, too large, out of memory) draws
    // nothing; problem() then says why, for the caller to report. gl: the
    // state cache of the context the font is made and printed in; not
    // owned, it outlives the font.
    BitmapFont(GlState& gl, const char* fileName);
    ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // Text at the raster position (x, y, z) in the current matrices, one
    // fragment per set glyph pixel, in the raster colour; the GL state the
    // caller set (matrices, enables, colour, texture binding) is left as it was.
    void print(float x, float y, float z, const char* text) const;
    // printf-style; output beyond 1023 characters is cut.
    void printFormatted(float x, float y, float z, const char* format, ...) const __attribute__((format(printf, 5, 6)));

    // Pixels the pen moves over the text (the sum of its glyphs' advances,
    // times the scale); 0 when the font has no glyphs.
    int textWidth(const char* text) const;
    // Pixels from the lowest descent to the highest glyph top, times the
    // scale, for reading whether text fits somewhere; 0 without glyphs.
    int lineHeight() const { return lineHeight_ * scale_; }

    // Each glyph pixel drawn as scale x scale screen pixels (from 1; 1 at
    // start): the overlay sets it for the window (text/FontScale.h) and
    // puts it back to 1 when done.
    void setScale(int scale) { scale_ = scale < 1 ? 1 : scale; }
    int scale() const { return scale_; }

    uint32_t listBase() const { return listBase_; }
    const std::string& problem() const { return problem_; }  // empty when read
    // Read, but printable characters lack glyphs (missingPrintableGlyphs);
    // empty for a whole font or one that could not be read.
    const std::string& damage() const { return damage_; }
    uint32_t atlasTexture() const { return atlas_; }  // 0: no glyphs, nothing to draw

    // The atlas: a square of 16 x 16 cells, code b in column b % 16 and row
    // b / 16, each glyph's bottom row at the bottom of its cell.
    static constexpr int kCellPixels = 16;  // glyphs are at most 9 x 9
    static constexpr int kAtlasPixels = 16 * kCellPixels;

private:
    GlState& gl_;                // not owned: the context's cache
    uint32_t listBase_ = 0;      // first of 256 lists; glyph b is listBase_ + b
    uint32_t atlas_ = 0;         // GL_ALPHA texture, 255 where a glyph pixel is set
    std::string problem_;        // why the file gave no glyphs
    std::string damage_;         // what a read font lacks
    uint8_t advance_[256] = {};  // pixels, by code
    int lineHeight_ = 0;         // pixels at scale 1
    int scale_ = 1;              // screen pixels per glyph pixel, each way
};
