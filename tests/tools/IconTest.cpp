// The icon generator: the PNG is 256 x 256 with transparent corners, and it
// shows what the SVG describes: wherever a pixel lies wholly inside one
// polygon of the SVG (the topmost there), the PNG has that polygon's colour.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TempTree.h"

namespace {

struct Polygon {
    int r, g, b;
    std::vector<std::pair<double, double>> points;
};

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The <polygon fill="#rrggbb" points="x,y x,y ..."/> elements, in order.
std::vector<Polygon> svgPolygons(const std::string& svg) {
    std::vector<Polygon> out;
    for (size_t at = 0; (at = svg.find("<polygon fill=\"#", at)) != std::string::npos;) {
        Polygon p;
        const std::string hex = svg.substr(at + 16, 6);
        const long colour = std::strtol(hex.c_str(), nullptr, 16);
        p.r = int(colour >> 16) & 255;
        p.g = int(colour >> 8) & 255;
        p.b = int(colour) & 255;
        const size_t from = svg.find("points=\"", at) + 8;
        const size_t to = svg.find('"', from);
        const char* text = svg.c_str() + from;
        while (text < svg.c_str() + to) {
            char* end = nullptr;
            const double x = std::strtod(text, &end);
            const double y = std::strtod(end + 1, &end);  // skip the comma
            p.points.push_back({x, y});
            text = end;
        }
        out.push_back(p);
        at = to;
    }
    return out;
}

bool inside(const Polygon& p, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = p.points.size() - 1; i < p.points.size(); j = i++) {
        const auto& a = p.points[i];
        const auto& b = p.points[j];
        if ((a.second > y) != (b.second > y) &&
            x < (b.first - a.first) * (y - a.second) / (b.second - a.second) + a.first)
            in = !in;
    }
    return in;
}

// Index of the topmost polygon holding the point, -1 for none.
int topmost(const std::vector<Polygon>& polygons, double x, double y) {
    for (size_t i = polygons.size(); i-- > 0;)
        if (inside(polygons[i], x, y)) return int(i);
    return -1;
}

}  // namespace

TEST(IconTest, PngShowsTheSvgsShapes) {
#ifdef KELVANE_MAKE_ICON
    TempTree out;
    const std::string command = std::string("'") + KELVANE_MAKE_ICON + "' '" + out.root() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const std::string svg = readText(out.path("org.kelvane.Kelvane.svg"));
    EXPECT_NE(svg.find("viewBox=\"0 0 256 256\""), std::string::npos);
    const std::vector<Polygon> polygons = svgPolygons(svg);
    ASSERT_GE(polygons.size(), 5u);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, out.path("org.kelvane.Kelvane.png").c_str())) << image.message;
    EXPECT_EQ(image.width, 256u);
    EXPECT_EQ(image.height, 256u);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) << image.message;
    ASSERT_EQ(image.width, 256u);
    auto pixel = [&](int x, int y) { return &rgba[(size_t(y) * 256 + size_t(x)) * 4]; };

    // Outside the rounded tile the icon is clear; the corners are rounded off.
    for (const auto& corner : {std::pair<int, int>{0, 0}, {255, 0}, {0, 255}, {255, 255}, {18, 18}, {237, 237}})
        EXPECT_EQ(pixel(corner.first, corner.second)[3], 0) << corner.first << "," << corner.second;

    int checked = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Wholly inside one shape: its corners and centre all hit it first.
            const int at = topmost(polygons, x + 0.5, y + 0.5);
            bool whole = at >= 0;
            for (double dy : {0.01, 0.99})
                for (double dx : {0.01, 0.99}) whole = whole && topmost(polygons, x + dx, y + dy) == at;
            if (!whole) continue;
            const uint8_t* p = pixel(x, y);
            const Polygon& shape = polygons[size_t(at)];
            ASSERT_TRUE(p[0] == shape.r && p[1] == shape.g && p[2] == shape.b && p[3] == 255)
                << "pixel " << x << "," << y << " is not the colour of SVG polygon " << at;
            ++checked;
        }
    EXPECT_GT(checked, 256 * 256 / 2);
#else
    FAIL() << "the icon generator's path was not passed to the test build (tools/CMakeLists.txt)";
#endif
}
