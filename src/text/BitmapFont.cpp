// Bitmap font: one display list per character code, each a single glBitmap
// that draws the glyph and moves the raster position by its advance.
#include "text/BitmapFont.h"

#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "text/FontFile.h"

namespace {
// Shared by every font; printFormatted formats into it on the main thread.
char textBuffer[1024];

constexpr int kCodes = 256;  // one list per byte value
const GLubyte kNoPixels[1] = {0};  // handed to glBitmap for glyphs without rows
}  // namespace

BitmapFont::BitmapFont(const char* fileName) {
    listBase_ = glGenLists(kCodes);
    if (listBase_ == 0) return;  // no lists: printing draws nothing

    // Glyph rows are packed without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // A missing or unreadable file leaves every list empty.
    std::vector<GlyphRecord> records;
    if (!fileName || !loadFontRecords(fileName, records, problem_)) return;

    // In file order, so that a later record for a code compiles over the earlier one.
    for (const GlyphRecord& g : records) {
        glNewList(listBase_ + g.code, GL_COMPILE);
        // Lower-left corner D pixels below the raster position; advance W + S.
        glBitmap(g.width, g.height, 0.0f, float(g.descent), float(g.width + g.spacing), 0.0f,
                 g.bitmap.empty() ? kNoPixels : g.bitmap.data());
        glEndList();
    }
}

BitmapFont::~BitmapFont() {
    if (listBase_ != 0) glDeleteLists(listBase_, kCodes);
}

void BitmapFont::print(float x, float y, float z, const char* text) const {
    // Without lists of our own, byte b would call whatever list b happens to be.
    if (listBase_ == 0 || !text) return;
    glRasterPos3f(x, y, z);
    glListBase(listBase_);
    glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}

void BitmapFont::printFormatted(float x, float y, float z, const char* format, ...) const {
    // vsnprintf stops at the buffer's end, so longer output is cut to 1023 characters.
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(textBuffer, sizeof textBuffer, format, args);
    va_end(args);
    if (written < 0) textBuffer[0] = '\0';  // a formatting error prints nothing
    print(x, y, z, textBuffer);
}
