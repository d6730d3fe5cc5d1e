// Bitmap font: one display list per character code, each a textured quad
// cut from the atlas followed by a move of the pen by the glyph's advance.
//
// Why not glBitmap: the driver here (Mesa llvmpipe) makes a texture and a
// vertex upload for every glBitmap it draws and keeps them until the frame's
// rendering has finished, so every glyph of the overlay cost memory and
// time of its own (docs/rendering.md has the figures). The quads land on the
// same pixels: the pen starts at the pixel glBitmap would choose for the
// raster position, and each glyph is an integer number of pixels further on.
#include "text/BitmapFont.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gl/GlState.h"
#include "text/FontFile.h"

namespace {
// printFormatted's longest line; longer output is cut.
constexpr size_t kFormattedBytes = 1024;

constexpr int kCodes = 256;  // one list per byte value
// Added to the raster position before it is rounded down to a pixel, as the
// driver does for glBitmap, so that a position computed as 7.99999 for 8
// still starts on pixel 8.
constexpr float kRasterEpsilon = 0.0001f;

// The glyph's bits into its atlas cell (cleared first: a later record for the
// same code replaces the earlier one whole).
void placeGlyph(std::vector<unsigned char>& atlas, const GlyphRecord& g) {
    const int cellX = (g.code % 16) * BitmapFont::kCellPixels;
    const int cellY = (g.code / 16) * BitmapFont::kCellPixels;
    for (int row = 0; row < BitmapFont::kCellPixels; ++row)
        std::memset(&atlas[size_t(cellY + row) * BitmapFont::kAtlasPixels + size_t(cellX)], 0, BitmapFont::kCellPixels);
    const size_t rowBytes = glyphRowBytes(g.width);
    for (int row = 0; row < g.height; ++row) {
        for (int col = 0; col < g.width; ++col) {
            const size_t byte = size_t(row) * rowBytes + size_t(col / 8);
            if (byte >= g.bitmap.size()) continue;
            if (g.bitmap[byte] & (0x80u >> (col % 8)))
                atlas[size_t(cellY + row) * BitmapFont::kAtlasPixels + size_t(cellX + col)] = 255;
        }
    }
}

// The list of one glyph: its quad with the lower-left corner D pixels below
// the pen (which stands on a pixel corner), then the pen moved by W + S.
void compileGlyph(uint32_t list, const GlyphRecord& g) {
    const float scale = 1.0f / float(BitmapFont::kAtlasPixels);
    const int column = g.code % 16;  // the atlas cell: whole cells, so whole-number division
    const int row = g.code / 16;
    const float s0 = float(column * BitmapFont::kCellPixels) * scale;
    const float t0 = float(row * BitmapFont::kCellPixels) * scale;
    const float s1 = s0 + float(g.width) * scale, t1 = t0 + float(g.height) * scale;
    const float x1 = float(g.width);
    const float y0 = -float(g.descent), y1 = y0 + float(g.height);
    glNewList(list, GL_COMPILE);
    if (g.width > 0 && g.height > 0) {
        glBegin(GL_QUADS);
        glTexCoord2f(s0, t0);
        glVertex3f(0, y0, 0);
        glTexCoord2f(s1, t0);
        glVertex3f(x1, y0, 0);
        glTexCoord2f(s1, t1);
        glVertex3f(x1, y1, 0);
        glTexCoord2f(s0, t1);
        glVertex3f(0, y1, 0);
        glEnd();
    }
    glTranslatef(float(g.width + g.spacing), 0, 0);
    glEndList();
}
}  // namespace

BitmapFont::BitmapFont(GlState& gl, const char* fileName) : gl_(gl) {
    listBase_ = glGenLists(kCodes);
    if (listBase_ == 0) return;  // no lists: printing draws nothing

    // Glyph rows (and the atlas) are packed without padding; texture loading
    // after the font relies on this alignment too.
    gl_.setPixelStore(GL_UNPACK_ALIGNMENT, 1);

    // A missing or unreadable file leaves every list empty and no atlas.
    std::vector<GlyphRecord> glyphs;
    if (!fileName || !loadFontRecords(fileName, glyphs, problem_)) return;
    damage_ = missingPrintableGlyphs(glyphs);
    if (glyphs.empty()) return;

    // In file order, so that a later record for a code compiles over the earlier one.
    std::vector<unsigned char> atlas(size_t(kAtlasPixels) * kAtlasPixels, 0);
    int top = 0, bottom = 0;
    for (const GlyphRecord& g : glyphs) {
        placeGlyph(atlas, g);
        compileGlyph(listBase_ + g.code, g);
        advance_[g.code] = uint8_t(g.width + g.spacing);
        top = std::max(top, int(g.height) - int(g.descent));
        bottom = std::max(bottom, int(g.descent));
    }
    lineHeight_ = top + bottom;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    gl_.bindTexture(texture);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, kAtlasPixels, kAtlasPixels, 0, GL_ALPHA, GL_UNSIGNED_BYTE, atlas.data());
    atlas_ = texture;
}

BitmapFont::~BitmapFont() {
    if (atlas_ != 0) {
        const GLuint texture = atlas_;
        glDeleteTextures(1, &texture);
    }
    if (listBase_ != 0) glDeleteLists(listBase_, kCodes);
}

void BitmapFont::print(float x, float y, float z, const char* text) const {
    // Without lists of our own, byte b would call whatever list b happens to be.
    if (listBase_ == 0 || !text) return;
    // The raster position as glBitmap would see it: transformed, clipped and
    // in window pixels, with the colour it carries.
    glRasterPos3f(x, y, z);
    if (atlas_ == 0) return;  // every list is empty
    GLboolean valid = GL_FALSE;
    glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    if (!valid) return;  // a clipped raster position draws nothing
    GLfloat raster[4], colour[4];
    GLint viewport[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    glGetFloatv(GL_CURRENT_RASTER_COLOR, colour);
    glGetIntegerv(GL_VIEWPORT, viewport);

    // Saved whole and restored by popTextState, so the caller's state and
    // the GL state cache are as they were afterwards.
    gl_.pushTextState(atlas_, colour);
    // One unit per window pixel; window depth 0..1 is eye z 1..-1.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(std::floor(raster[0] + kRasterEpsilon), std::floor(raster[1] + kRasterEpsilon),
                 1.0f - 2.0f * raster[2]);
    // Quads and advances are whole glyph pixels, so a whole scale keeps
    // every edge on a screen pixel.
    if (scale_ != 1) glScalef(float(scale_), float(scale_), 1.0f);

    glListBase(listBase_);
    glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    gl_.popTextState();
}

int BitmapFont::textWidth(const char* text) const {
    if (atlas_ == 0 || !text) return 0;
    int width = 0;
    for (const char* c = text; *c; ++c) width += advance_[static_cast<unsigned char>(*c)];
    return width * scale_;
}

void BitmapFont::printFormatted(float x, float y, float z, const char* format, ...) const {
    // vsnprintf stops at the buffer's end, so longer output is cut to 1023 characters.
    char textBuffer[kFormattedBytes];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(textBuffer, sizeof textBuffer, format, args);
    va_end(args);
    if (written < 0) textBuffer[0] = '\0';  // a formatting error prints nothing
    print(x, y, z, textBuffer);
}
