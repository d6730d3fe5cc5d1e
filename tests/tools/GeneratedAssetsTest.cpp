// The data files in assets/: they are exactly what our generators write, the
// font covers printable ASCII, and the textures stay readable under the
// colours the scene draws them with.
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "image/TgaDecoder.h"
#include "image/TgaLoader.h"
#include "support/BuildPaths.h"
#include "support/GlContext.h"
#include "support/TempTree.h"
#include "text/FontFile.h"

namespace {
using Bytes = std::vector<unsigned char>;

// Ends in a slash, so a bare file name can be appended to it.
const std::string kAssets = sourceDir() + "/assets/";

// A file that cannot be opened gives an empty vector, not an error, so callers have to check the
// size or contents themselves. Binary mode keeps the bytes unchanged for the exact comparisons
// below.
Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The quotes keep a path with spaces as one shell argument. The result is the status from
// std::system, where 0 means the tool ran and succeeded.
int run(const std::string& tool, const std::string& folder) {
    const std::string command = "'" + tool + "' '" + folder + "'";
    return std::system(command.c_str());
}

struct Image {
    TgaHeader header;
    Bytes pixels;  // RGB
};

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. A failed
// decode therefore still returns an image, and the callers ASSERT on its header before measuring
// pixels.
Image decodeAsset(const char* name) {
    const Bytes file = readAll(kAssets + name);
    Image image;
    EXPECT_EQ(decodeTga(file.data(), file.size(), image.header, image.pixels), TgaStatus::ok) << name;
    // 18 header bytes plus 49152 pixel bytes, 49170 in all: this leaves no room for an image ID, a
    // colour map or a footer.
    EXPECT_EQ(file.size(), 18u + 128 * 128 * 3) << name;
    // The size check above does not stop the function, so a short file must not be indexed here.
    if (file.size() > 17) {
        EXPECT_EQ(file[17], 0) << name << ": bottom-left origin, no alpha bits";
    }
    return image;
}

// Share of pixels whose channel (modulated by scale) lies below a level.
double shareBelow(const Image& image, int channel, double scale, double level) {
    size_t n = 0, count = image.pixels.size() / 3;
    for (size_t i = 0; i < count; ++i) n += image.pixels[i * 3 + channel] * scale < level;
    // An empty image gives 0 / 0, which is NaN. It fails every greater-than or less-than
    // expectation, so missing pixels cannot pass as a good share.
    return double(n) / double(count);
}

// With a scale of 0.7 the result cannot exceed 178.5, so a required mean of 130 asks for a stored
// average of about 186.
double mean(const Image& image, int channel, double scale) {
    double sum = 0;
    const size_t count = image.pixels.size() / 3;
    for (size_t i = 0; i < count; ++i) sum += image.pixels[i * 3 + channel] * scale;
    return sum / double(count);
}
}  // namespace

TEST(GeneratedAssets, GeneratorsReproduceTheCommittedFilesByteForByte) {
#if defined(KELVANE_MAKE_FONT) && defined(KELVANE_MAKE_TEXTURES)
    // The generators write into a temporary folder, so the files in assets/ are only read.
    TempTree out;
    ASSERT_EQ(run(KELVANE_MAKE_FONT, out.root()), 0);
    ASSERT_EQ(run(KELVANE_MAKE_TEXTURES, out.root()), 0);
    for (const char* name : {"Font.txt", "Texture4.TGA", "FTexture.TGA"}) {
        SCOPED_TRACE(name);
        const Bytes committed = readAll(kAssets + name);
        // Without this, a file missing on both sides would compare as two empty vectors and pass.
        ASSERT_FALSE(committed.empty());
        // Comparing inside EXPECT_TRUE keeps a mismatch to the short message instead of printing
        // bytes from both files.
        EXPECT_TRUE(readAll(out.path(name)) == committed) << "assets/ is out of date: rerun the generator";
    }
#else
    // Fails instead of skipping, so a build without the generator paths cannot look like a
    // successful comparison.
    FAIL() << "the generator paths were not passed to the test build (tools/CMakeLists.txt)";
#endif
}

TEST(GeneratedAssets, FontDefinesEveryPrintableCodeOnceWithDistinctGlyphs) {
    const Bytes file = readAll(kAssets + "Font.txt");
    const std::vector<GlyphRecord> records = parseFontFile(file.data(), file.size());
    std::set<int> codes;
    // Descent is part of the key, so the same bitmap placed at another height counts as a
    // different glyph.
    std::set<std::tuple<int, int, int, Bytes>> shapes;
    for (const GlyphRecord& g : records) {
        SCOPED_TRACE(std::string("code ") + std::to_string(g.code));
        EXPECT_TRUE(codes.insert(g.code).second) << "defined twice";
        EXPECT_GE(g.code, 32);
        EXPECT_LE(g.code, 126);
        EXPECT_GT(g.width + g.spacing, 0) << "no advance";
        EXPECT_LE(g.descent, g.height);
        // The space has no rows, so the blank-glyph and same-shape checks do not apply to it; its
        // advance was checked above.
        if (g.code == ' ') {
            EXPECT_EQ(g.height, 0);
            continue;
        }
        bool anySet = false;
        for (unsigned char b : g.bitmap) anySet = anySet || b != 0;
        EXPECT_TRUE(anySet) << "blank glyph";
        EXPECT_TRUE(shapes.insert({g.height, g.descent, g.width, g.bitmap}).second) << "same shape as another code";
    }
    // 32 to 126 is 95 codes. With duplicates and codes outside that range already reported, this
    // count shows that none is missing.
    EXPECT_EQ(codes.size(), 95u);
    // Descenders hang two rows below the baseline.
    for (const GlyphRecord& g : records) {
        if (std::string("gjpqy,;").find(char(g.code)) != std::string::npos) {
            EXPECT_EQ(g.descent, 2) << g.code;
        }
    }
}

TEST(GeneratedAssets, RoomTextureShowsItsSeamsUnderDarkBlue) {
    const Image image = decodeAsset("Texture4.TGA");
    ASSERT_EQ(image.header.width, 128);
    ASSERT_EQ(image.header.height, 128);
    ASSERT_EQ(image.header.bytesPerPixel, 3);
    // Drawn with colour (0, 0, 0.7): only blue survives.
    EXPECT_GT(mean(image, 2, 0.7), 130.0) << "too dark under the room colour";
    // 90 / 0.7 is about 128.6, so stored blue values up to 128 count as seam. The limits allow
    // roughly 820 to 4915 of the 16384 pixels.
    const double seams = shareBelow(image, 2, 0.7, 90.0);
    EXPECT_GT(seams, 0.05);
    EXPECT_LT(seams, 0.30);
}

TEST(GeneratedAssets, FileTextureShowsItsTextUnderCyan) {
    const Image image = decodeAsset("FTexture.TGA");
    ASSERT_EQ(image.header.width, 128);
    ASSERT_EQ(image.header.height, 128);
    ASSERT_EQ(image.header.bytesPerPixel, 3);
    // Drawn with colour (0, 0.7, 0.7): green and blue survive.
    for (int channel : {1, 2}) {
        SCOPED_TRACE(channel);
        EXPECT_GT(mean(image, channel, 0.7), 120.0) << "too dark under the block colour";
        // 80 / 0.7 is about 114.3, so stored values up to 114 count as ink.
        const double ink = shareBelow(image, channel, 0.7, 80.0);
        EXPECT_GT(ink, 0.05);
        EXPECT_LT(ink, 0.45);
    }
}

class GeneratedAssetsGl : public GlTest {};

TEST_F(GeneratedAssetsGl, CommittedTexturesLoadWithTheShellsLoader) {
    TgaLoader loader(hiddenGlState(), 128, 128, 3);
    GLuint textures[2] = {0, 0};
    glGenTextures(2, textures);
    EXPECT_TRUE(loader.load((kAssets + "Texture4.TGA").c_str(), textures[0]));
    EXPECT_TRUE(loader.load((kAssets + "FTexture.TGA").c_str(), textures[1]));
    // 128 x 128 x 3 bytes: after both loads the capacity is exactly one image of the size given to
    // the constructor.
    EXPECT_EQ(loader.capacity(), 49152u);
    glDeleteTextures(2, textures);
}
