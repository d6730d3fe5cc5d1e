// The shared meshes: exact vertices and texture coordinates, and the failure
// path when no list name can be had.
#include <GL/gl.h>

#include <set>

#include "gl/DisplayLists.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"

namespace {

class DisplayListsTest : public GlTest {};

// A strip of 10 vertices is 5 pairs, one for each of the 5 grid columns, so it covers one row of 4
// cells, and 4 strips cover the square from -1 to 1.
TEST_F(DisplayListsTest, PanelIsFourStripsOnAQuarterGrid) {
    GlRecorder rec;
    const uint32_t list = buildPanelList();
    ASSERT_NE(list, 0u);
    EXPECT_EQ(rec.count("glBegin"), 4u);
    EXPECT_EQ(rec.count("glEnd"), 4u);
    for (const GlCall& c : rec.named("glBegin")) EXPECT_EQ(c.args[0], GL_TRIANGLE_STRIP);

    const std::vector<GlCall> vertices = rec.named("glVertex3f");
    const std::vector<GlCall> coords = rec.named("glTexCoord2f");
    // Both sizes are asserted, not just expected, because the loop below indexes the two lists
    // with the same i.
    ASSERT_EQ(vertices.size(), 40u);  // 10 per strip
    ASSERT_EQ(coords.size(), 40u);
    // The sets fold the repeated grid lines together, leaving the distinct values. Exact
    // comparison is sound because quarters and halves have no rounding error in binary.
    std::set<double> xs, ys, ss, ts;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const double x = vertices[i].args[0], y = vertices[i].args[1];
        EXPECT_EQ(vertices[i].args[2], 0.0);
        // Every texture coordinate is the vertex mapped from -1..1 to 0..1.
        EXPECT_EQ(coords[i].args[0], (x + 1) / 2);
        EXPECT_EQ(coords[i].args[1], (y + 1) / 2);
        xs.insert(x);
        ys.insert(y);
        ss.insert(coords[i].args[0]);
        ts.insert(coords[i].args[1]);
    }
    EXPECT_EQ(xs, (std::set<double>{-1, -0.5, 0, 0.5, 1}));
    EXPECT_EQ(ys, (std::set<double>{-1, -0.5, 0, 0.5, 1}));
    EXPECT_EQ(ss, (std::set<double>{0, 0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(ts, ss);

    // Each strip starts top-left, bottom-left, top-right: counter-clockwise from +z.
    EXPECT_EQ(vertices[0].args, (std::vector<double>{-1, -0.5, 0}));
    EXPECT_EQ(vertices[1].args, (std::vector<double>{-1, -1, 0}));
    EXPECT_EQ(vertices[2].args, (std::vector<double>{-0.5, -0.5, 0}));
    glDeleteLists(list, 1);
}

TEST_F(DisplayListsTest, BlockIsEightTrianglesInOrder) {
    GlRecorder rec;
    const uint32_t list = buildBlockList();
    ASSERT_NE(list, 0u);
    ASSERT_EQ(rec.count("glBegin"), 1u);
    EXPECT_EQ(rec.named("glBegin")[0].args[0], GL_TRIANGLES);

    const std::vector<GlCall> v = rec.named("glVertex3fv");
    const std::vector<GlCall> t = rec.named("glTexCoord2fv");
    ASSERT_EQ(v.size(), 24u);
    ASSERT_EQ(t.size(), 24u);
    // Each triple is one face: the tip at y = 1 or y = -1 first, then two neighbouring corners of
    // the middle square, ordered counter-clockwise seen from outside.
    const double expected[24][3] = {
        {0, 1, 0},    {0, 0, -0.5}, {-0.5, 0, 0}, {0, 1, 0},   {0.5, 0, 0}, {0, 0, -0.5}, {0, 1, 0},    {0, 0, 0.5},
        {0.5, 0, 0},  {0, 1, 0},    {-0.5, 0, 0}, {0, 0, 0.5}, {0, -1, 0},  {-0.5, 0, 0}, {0, 0, -0.5}, {0, -1, 0},
        {0, 0, -0.5}, {0.5, 0, 0},  {0, -1, 0},   {0.5, 0, 0}, {0, 0, 0.5}, {0, -1, 0},   {0, 0, 0.5},  {-0.5, 0, 0},
    };
    // Repeats for every face, picked by i % 3: the tip (i = 0, 3, 6 and so on) gets (0, 0), the
    // two middle corners (0, 1) and (1, 1).
    const double tex[3][2] = {{0, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(v[i].args, (std::vector<double>{expected[i][0], expected[i][1], expected[i][2]})) << "vertex " << i;
        EXPECT_EQ(t[i].args, (std::vector<double>{tex[i % 3][0], tex[i % 3][1]})) << "vertex " << i;
    }
    glDeleteLists(list, 1);
}

// Between glBegin and glEnd, glGenLists is an invalid operation and yields
// 0: both builders must then give 0 and compile nothing.
TEST_F(DisplayListsTest, NoListNameGivesZeroAndNoList) {
    // Opened before the recorder exists, so the glBegin count below holds the builders' calls
    // alone.
    glBegin(GL_POINTS);
    GlRecorder rec;
    EXPECT_EQ(buildPanelList(), 0u);
    EXPECT_EQ(buildBlockList(), 0u);
    EXPECT_EQ(rec.count("glGenLists"), 2u);
    EXPECT_EQ(rec.count("glNewList"), 0u);
    EXPECT_EQ(rec.count("glBegin"), 0u);
    glEnd();
    // Drains the errors raised by the refused glGenLists calls, so that they don't reach a later
    // check. This has to follow glEnd, since glGetError is itself not allowed between glBegin and
    // glEnd.
    while (glGetError() != GL_NO_ERROR) {}
}

}  // namespace
