// Parsing of the glyph file format into bitmap records.
#include "text/FontFile.h"

#include <cstdio>

#include "platform/RegularFile.h"

namespace {
// A cursor over the file's bytes; reading past the end yields no byte.
struct ByteCursor {
    const unsigned char* data;
    std::size_t size;
    std::size_t at = 0;

    bool atEnd() const { return at >= size; }
    int next() { return atEnd() ? -1 : data[at++]; }
    // Skips everything up to and including the next line feed.
    void skipLine() {
        while (!atEnd() && data[at++] != '\n') {
        }
    }
};

uint8_t digitValue(unsigned char c) { return c >= '0' && c <= '9' ? uint8_t(c - '0') : 0; }
}  // namespace

std::vector<GlyphRecord> parseFontFile(const unsigned char* data, std::size_t size) {
    std::vector<GlyphRecord> records;
    ByteCursor in{data, size};
    while (size - in.at >= 9) {
        const unsigned char* h = data + in.at;
        in.at += 9;
        GlyphRecord g;
        g.code = h[0];
        g.width = digitValue(h[2]);
        g.height = digitValue(h[4]);
        g.descent = digitValue(h[6]);
        g.spacing = digitValue(h[8]);
        in.skipLine();  // the header line may carry trailing text

        const std::size_t rowBytes = glyphRowBytes(g.width);
        g.bitmap.assign(rowBytes * g.height, 0);
        for (unsigned i = 0; i < g.height; ++i) {
            unsigned char* row = g.bitmap.data() + (g.height - 1 - i) * rowBytes;  // top row last
            for (unsigned j = 0; j < g.width; ++j) {
                if (in.next() == '#') row[j / 8] |= uint8_t(0x80u >> (j % 8));
            }
            in.skipLine();
        }
        records.push_back(std::move(g));
    }
    return records;
}

bool readFontFile(const char* fileName, std::vector<unsigned char>& bytes) {
    std::FILE* file = openRegularFile(fileName);
    if (!file) return false;
    bytes.clear();
    unsigned char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}
