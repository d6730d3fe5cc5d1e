// Parsing of the glyph file format into bitmap records.
#include "text/FontFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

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
        while (!atEnd() && data[at++] != '\n') {}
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

bool readFontFile(const char* fileName, std::vector<unsigned char>& bytes, std::string* problem) {
    std::string why;
    bool notRegular = false;
    std::FILE* file = openRegularFile(fileName, &notRegular);
    if (!file) {
        if (problem) *problem = notRegular ? "not a regular file" : std::strerror(errno);
        return false;
    }
    bytes.clear();
    struct stat info = {};
    if (::fstat(::fileno(file), &info) == 0 && uint64_t(info.st_size) > kMaxFontFileBytes) {
        why = "larger than " + std::to_string(kMaxFontFileBytes >> 20) + " MiB";
    } else {
        // The size is only a hint: the file may grow while it is read, so
        // the cap is checked again on every chunk.
        if (info.st_size > 0) bytes.reserve(std::size_t(info.st_size));
        unsigned char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            if (bytes.size() + got > kMaxFontFileBytes) {
                why = "larger than " + std::to_string(kMaxFontFileBytes >> 20) + " MiB";
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        if (why.empty() && std::ferror(file)) why = "read error";
    }
    std::fclose(file);
    if (why.empty()) return true;
    bytes.clear();
    if (problem) *problem = why;
    return false;
}

bool loadFontRecords(const char* fileName, std::vector<GlyphRecord>& records, std::string& problem) {
    records.clear();
    problem.clear();
    try {
        std::vector<unsigned char> bytes;
        if (!readFontFile(fileName, bytes, &problem)) return false;
        records = parseFontFile(bytes.data(), bytes.size());
        return true;
    } catch (const std::bad_alloc&) {
        // What was parsed so far goes too: half a font is no better than none.
        std::vector<GlyphRecord>().swap(records);
        problem = "not enough memory to read it";
        return false;
    }
}

std::string missingPrintableGlyphs(const std::vector<GlyphRecord>& records) {
    const unsigned kFirst = '!', kLast = '~';
    // The last record for a code is the one the font compiles.
    bool drawn[256] = {};
    for (const GlyphRecord& record : records) drawn[record.code] = record.width > 0;
    unsigned missing = 0;
    char first = 0;
    for (unsigned code = kFirst; code <= kLast; ++code) {
        if (drawn[code]) continue;
        if (missing++ == 0) first = char(code);
    }
    if (missing == 0) return std::string();
    std::string text = std::string("no glyph for '") + first + "'";
    if (missing > 1)
        text += " and " + std::to_string(missing - 1) +
                (missing == 2 ? " other printable character" : " other printable characters");
    return text;
}
