// Fuzzes the "Font.txt" parser: any bytes must give records whose bitmaps
// are exactly the size glBitmap will read for their width and height.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "text/FontFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly size bytes, so a read past the end is caught.
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (!bytes) return 0;
    for (size_t i = 0; i < size; ++i) bytes[i] = data[i];
    const std::vector<GlyphRecord> records = parseFontFile(bytes, size);
    std::free(bytes);

    if (records.size() > size / 9) std::abort();  // every record takes its nine header bytes
    for (const GlyphRecord& g : records) {
        if (g.width > 9 || g.height > 9 || g.descent > 9 || g.spacing > 9) std::abort();
        if (g.bitmap.size() != glyphRowBytes(g.width) * g.height) std::abort();
        // Bits right of the width in a row's last byte stay clear.
        const size_t rowBytes = glyphRowBytes(g.width);
        if (g.width % 8 == 0) continue;
        const unsigned char unused = uint8_t(0xFFu >> (g.width % 8));
        for (size_t row = 0; row < g.height; ++row)
            if (g.bitmap[row * rowBytes + rowBytes - 1] & unused) std::abort();
    }
    return 0;
}
