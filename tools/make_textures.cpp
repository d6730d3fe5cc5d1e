// kelvane_make_textures: writes our two surface textures into a folder,
// both 128 x 128, 24-bit, uncompressed, bottom row first:
//   "Texture4.TGA"  room walls and floor: light tiles with dark seams and a
//                   bevel, drawn under a dark-blue colour, so the structure
//                   lives in the blue channel;
//   "FTexture.TGA"  file blocks: a sheet of paper with a title bar, lines of
//                   text and a folded corner, drawn under cyan, so it lives
//                   in green and blue. A block face shows the triangle of the
//                   texture above its bottom-left to top-right diagonal,
//                   hence the title and the line starts sit at the top left.
// Everything is integer arithmetic from a fixed seed, so the output is the
// same byte for byte on every build.
//
// Usage: kelvane_make_textures <output folder>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {
constexpr int kSize = 128;  // pixels per side

struct Rgb {
    int r, g, b;
};

class Image {
public:
    Image() : pixels_(kSize * kSize, Rgb{0, 0, 0}) {}
    // x to the right, y upwards from the bottom row.
    Rgb& at(int x, int y) { return pixels_[size_t(y) * kSize + size_t(x)]; }

    // Uncompressed true-colour TGA: no ID, no colour map, zero origin,
    // bottom-left first row, pixels stored blue, green, red.
    bool write(const std::string& path) const {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) {
            std::perror(path.c_str());
            return false;
        }
        const unsigned char header[18] = {
            0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, kSize & 0xFF, kSize >> 8, kSize & 0xFF, kSize >> 8, 24, 0};
        std::vector<unsigned char> bytes(header, header + sizeof header);
        for (const Rgb& p : pixels_) {
            bytes.push_back(clampByte(p.b));
            bytes.push_back(clampByte(p.g));
            bytes.push_back(clampByte(p.r));
        }
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        return (std::fclose(out) == 0) && ok;
    }

private:
    static unsigned char clampByte(int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); }
    std::vector<Rgb> pixels_;
};

// Small deterministic generator (xorshift32).
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }  // inclusive

private:
    uint32_t state_;
};

Rgb shade(Rgb c, int delta) { return Rgb{c.r + delta, c.g + delta, c.b + delta}; }

// 4 x 4 tiles of 32 pixels: each tile a slightly different light tone with a
// raised edge (bright at its top and left, shadowed at its bottom and
// right), separated by two-pixel seams, with a fine grain over everything.
Image roomTexture() {
    constexpr int kTile = 32;
    const Rgb face{204, 214, 244};
    const Rgb seam{52, 60, 92};
    Random random(0x4B454C56u);
    int tileTone[4][4];
    for (auto& row : tileTone)
        for (int& tone : row) tone = random.range(-14, 14);

    Image image;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int tx = x % kTile, ty = y % kTile;  // position inside the tile
            Rgb c;
            if (tx >= kTile - 2 || ty < 2) {
                c = seam;  // the seams run along each tile's right and bottom side
            } else {
                c = shade(face, tileTone[y / kTile][x / kTile]);
                if (tx < 3 || ty >= kTile - 3)
                    c = shade(c, 22);  // lit edge
                else if (tx >= kTile - 5 || ty < 5)
                    c = shade(c, -44);  // shadowed edge
            }
            image.at(x, y) = shade(c, random.range(-6, 6));
        }
    }
    return image;
}

// A sheet of paper filling the texture: dark frame, title bar at the top,
// lines of words below it, and the top-right corner folded over.
Image fileTexture() {
    const Rgb backdrop{30, 60, 80};
    const Rgb paper{236, 246, 252};
    const Rgb ink{24, 48, 84};
    const Rgb title{20, 90, 130};
    const Rgb fold{176, 196, 210};
    constexpr int kMargin = 12;  // pixels from the frame to the text
    constexpr int kFrame = 4;    // frame width, pixels
    constexpr int kCorner = 26;  // size of the folded corner, pixels
    Random random(0x46494C45u);

    Image image;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool frame = x < kFrame || y < kFrame || x >= kSize - kFrame || y >= kSize - kFrame;
            image.at(x, y) = frame ? backdrop : paper;
        }

    // Title bar: a thick line near the top.
    for (int y = 104; y < 112; ++y)
        for (int x = kMargin; x < 78; ++x) image.at(x, y) = title;

    // Lines of text, 3 pixels thick every 8, made of words with gaps; the
    // last line of each paragraph ends early.
    int lineInParagraph = 0;
    for (int base = 92; base >= 12; base -= 8) {
        const bool lastLine = lineInParagraph == 3;
        const int end = lastLine ? random.range(50, 90) : kSize - kMargin;
        int x = kMargin + (lineInParagraph == 0 ? 8 : 0);  // indent the first line
        while (end - x >= 4) {                             // no word shorter than 4 pixels at a line's end
            const int word = random.range(4, 16);
            for (int wx = x; wx < x + word && wx < end; ++wx)
                for (int y = base; y < base + 3; ++y) image.at(wx, y) = ink;
            x += word + 3;
        }
        lineInParagraph = lastLine ? 0 : lineInParagraph + 1;
        if (lastLine) base -= 4;  // a little space between paragraphs
    }

    // Folded corner: behind the fold the backdrop shows, the fold itself is
    // a shaded triangle with a dark crease along its diagonal.
    for (int y = kSize - kCorner; y < kSize; ++y)
        for (int x = kSize - kCorner; x < kSize; ++x) {
            const int fromCorner = (kSize - 1 - x) + (kSize - 1 - y);
            if (fromCorner < kCorner - 1)
                image.at(x, y) = backdrop;
            else if (fromCorner == kCorner - 1)
                image.at(x, y) = ink;
            else if (x >= kSize - kCorner + 1 && y >= kSize - kCorner + 1 && fromCorner < 2 * kCorner - 2)
                image.at(x, y) = (x == kSize - kCorner + 1 || y == kSize - kCorner + 1) ? ink : fold;
        }

    // Fine grain, so that the paper does not look flat under filtering.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) image.at(x, y) = shade(image.at(x, y), random.range(-4, 4));
    return image;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const bool ok = roomTexture().write(folder + "Texture4.TGA") && fileTexture().write(folder + "FTexture.TGA");
    return ok ? 0 : 1;
}
