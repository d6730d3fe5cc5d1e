// kelvane_make_icon: draws the application icon twice from one list of
// shapes, as a scalable SVG and as a 256 x 256 RGBA PNG, into a folder:
//   "org.kelvane.Kelvane.svg"  for share/icons/hicolor/scalable/apps
//   "org.kelvane.Kelvane.png"  for share/icons/hicolor/256x256/apps
// The picture is a room as the viewer shows it: a box seen from its open
// front, blue walls, an opening in the floor and a few file blocks, on a
// rounded dark tile. Both files come from the same polygons, so they agree;
// the PNG is rasterised here with 4 x 4 samples a pixel for smooth edges.
//
// Usage: kelvane_make_icon <output folder>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int kSize = 256;            // icon side, pixels and SVG user units
const int kSamples = 4;           // samples per pixel along each axis
const double kCornerRadius = 40;  // of the background tile, in units
const int kCornerSteps = 10;      // segments per rounded corner

struct Point {
    double x, y;  // units, y downwards as in SVG
};

struct Shape {
    const char* colour;  // "#rrggbb"
    std::vector<Point> points;
};

// The rounded background tile as a polygon, so SVG and PNG share one outline.
std::vector<Point> roundedTile(double left, double top, double right, double bottom, double r) {
    const double pi = 3.14159265358979323846;
    const struct {
        double cx, cy, start;
    } corners[] = {{right - r, top + r, -pi / 2},
                   {right - r, bottom - r, 0},
                   {left + r, bottom - r, pi / 2},
                   {left + r, top + r, pi}};
    std::vector<Point> points;
    for (const auto& c : corners)
        for (int i = 0; i <= kCornerSteps; ++i) {
            const double a = c.start + (pi / 2) * i / kCornerSteps;
            // Rounded to hundredths so the SVG text and the raster use the same numbers.
            points.push_back(
                {std::round((c.cx + r * std::cos(a)) * 100) / 100, std::round((c.cy + r * std::sin(a)) * 100) / 100});
        }
    return points;
}

// A file block standing on the floor: its front face and its lit top.
void addBlock(std::vector<Shape>& shapes, double x, double y, double w, double h, double depth) {
    shapes.push_back({"#e8eef8", {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}});
    shapes.push_back({"#ffffff", {{x, y}, {x + depth, y - depth}, {x + w + depth, y - depth}, {x + w, y}}});
    shapes.push_back(
        {"#9fb3d6", {{x + w, y}, {x + w + depth, y - depth}, {x + w + depth, y + h - depth}, {x + w, y + h}}});
}

// Back to front: later shapes cover earlier ones.
std::vector<Shape> iconShapes() {
    std::vector<Shape> shapes;
    shapes.push_back({"#16203a", roundedTile(16, 16, 240, 240, kCornerRadius)});
    // The room: front opening from (40,48) to (216,216), back wall inset.
    shapes.push_back({"#1f3f86", {{40, 48}, {216, 48}, {172, 82}, {84, 82}}});        // ceiling
    shapes.push_back({"#2b57b4", {{40, 48}, {84, 82}, {84, 150}, {40, 216}}});        // left wall
    shapes.push_back({"#2b57b4", {{216, 48}, {216, 216}, {172, 150}, {172, 82}}});    // right wall
    shapes.push_back({"#3c72dc", {{84, 82}, {172, 82}, {172, 150}, {84, 150}}});      // back wall
    shapes.push_back({"#5d8ff0", {{40, 216}, {84, 150}, {172, 150}, {216, 216}}});    // floor
    shapes.push_back({"#050914", {{112, 198}, {122, 170}, {160, 170}, {172, 198}}});  // opening
    addBlock(shapes, 62, 184, 22, 16, 6);
    addBlock(shapes, 94, 160, 16, 12, 5);
    addBlock(shapes, 178, 176, 16, 12, 5);
    return shapes;
}

// Even-odd rule: whether the point lies inside the closed polygon.
bool inside(const std::vector<Point>& polygon, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

int hexByte(const char* two) {
    int v = 0;
    for (int i = 0; i < 2; ++i) {
        const char c = two[i];
        v = v * 16 + (c >= 'a' ? c - 'a' + 10 : c - '0');
    }
    return v;
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", v);
    return text;
}

bool writeSvg(const std::string& path, const std::vector<Shape>& shapes) {
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        number(kSize) + "\" height=\"" + number(kSize) + "\" viewBox=\"0 0 " + number(kSize) + " " + number(kSize) +
        "\">\n";
    for (const Shape& s : shapes) {
        svg += "  <polygon fill=\"" + std::string(s.colour) + "\" points=\"";
        for (size_t i = 0; i < s.points.size(); ++i)
            svg += (i ? " " : "") + number(s.points[i].x) + "," + number(s.points[i].y);
        svg += "\"/>\n";
    }
    svg += "</svg>\n";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
    return std::fclose(file) == 0 && written;
}

bool writePng(const std::string& path, const std::vector<Shape>& shapes) {
    std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4);
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            int sum[4] = {0, 0, 0, 0};  // premultiplied colour and coverage, over the samples
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = px + (sx + 0.5) / kSamples;
                    const double y = py + (sy + 0.5) / kSamples;
                    for (size_t i = shapes.size(); i-- > 0;)
                        if (inside(shapes[i].points, x, y)) {
                            const char* c = shapes[i].colour;
                            sum[0] += hexByte(c + 1);
                            sum[1] += hexByte(c + 3);
                            sum[2] += hexByte(c + 5);
                            sum[3] += 255;
                            break;
                        }
                }
            uint8_t* out = &rgba[(size_t(py) * kSize + px) * 4];
            const int covered = sum[3] / 255;  // samples that hit a shape
            for (int k = 0; k < 3; ++k) out[k] = uint8_t(covered ? (sum[k] + covered / 2) / covered : 0);
            out[3] = uint8_t((sum[3] + kSamples * kSamples / 2) / (kSamples * kSamples));
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSize;
    image.height = kSize;
    image.format = PNG_FORMAT_RGBA;
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), kSize * 4, nullptr) != 0;
    if (!ok) std::fprintf(stderr, "kelvane_make_icon: %s\n", image.message);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvane_make_icon <output folder>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const std::vector<Shape> shapes = iconShapes();
    if (!writeSvg(folder + "org.kelvane.Kelvane.svg", shapes) ||
        !writePng(folder + "org.kelvane.Kelvane.png", shapes)) {
        std::fprintf(stderr, "kelvane_make_icon: could not write the icon into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
