// The two shared meshes. Both are compiled once and replayed with glCallList
// for every wall, floor and file block, so a frame sends no geometry itself.
#include "gl/DisplayLists.h"

#include <GL/gl.h>

namespace {

// Four strips, one per row of the 4 x 4 cells; texture coordinates run 0..1
// across the square, so each vertex's is ((x + 1) / 2, (y + 1) / 2).
struct PanelMesh {
    float values[kPanelMeshVertices * kPanelMeshFloats];
    uint8_t triangles[kPanelTriangles * 3];
    PanelMesh() {
        float* out = values;
        auto put = [&out](float s, float t, float x, float y) {
            out[0] = s;
            out[1] = t;
            out[2] = x;
            out[3] = y;
            out[4] = 0.0f;
            out += kPanelMeshFloats;
        };
        for (int i = 0; i < kPanelStrips; ++i) {
            const float y0 = 2.0f * float(i) / 4.0f - 1.0f;
            const float y1 = 2.0f * float(i + 1) / 4.0f - 1.0f;
            const float t0 = float(i) / 4.0f;
            const float t1 = float(i + 1) / 4.0f;
            put(0.0f, t1, -1.0f, y1);
            put(0.0f, t0, -1.0f, y0);
            for (int j = 1; j <= 4; ++j) {
                const float x = 2.0f * float(j) / 4.0f - 1.0f;
                const float s = float(j) / 4.0f;
                put(s, t1, x, y1);
                put(s, t0, x, y0);
            }
        }
        // GL's strip rule: triangle k is (k, k+1, k+2), with the first two
        // swapped when k is odd so that every triangle keeps the winding.
        uint8_t* tri = triangles;
        for (int strip = 0; strip < kPanelStrips; ++strip) {
            const int base = strip * kPanelStripVertices;
            for (int k = 0; k < kPanelStripTriangles; ++k) {
                const int odd = k & 1;
                *tri++ = uint8_t(base + k + odd);
                *tri++ = uint8_t(base + k + 1 - odd);
                *tri++ = uint8_t(base + k + 2);
            }
        }
    }
};

const PanelMesh kPanelMesh;

}  // namespace

const float* panelMesh() { return kPanelMesh.values; }
const uint8_t* panelTriangles() { return kPanelMesh.triangles; }

uint32_t buildPanelList() {
    const GLuint name = glGenLists(1);
    if (name == 0) return 0;
    glNewList(name, GL_COMPILE);
    const float* vertex = panelMesh();
    for (int strip = 0; strip < kPanelStrips; ++strip) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int v = 0; v < kPanelStripVertices; ++v, vertex += kPanelMeshFloats) {
            glTexCoord2f(vertex[0], vertex[1]);
            glVertex3f(vertex[2], vertex[3], vertex[4]);
        }
        glEnd();
    }
    glEndList();
    return name;
}

namespace {

// An octahedron twice as tall as it is wide; every triangle is
// counter-clockwise seen from outside. Built once from the corners so the
// display list and batched drawing share one copy.
struct BlockMesh {
    float values[kBlockMeshVertices * kBlockMeshFloats];
    BlockMesh() {
        static const float top[3] = {0.0f, 1.0f, 0.0f};
        static const float bottom[3] = {0.0f, -1.0f, 0.0f};
        static const float west[3] = {-0.5f, 0.0f, 0.0f};
        static const float east[3] = {0.5f, 0.0f, 0.0f};
        static const float south[3] = {0.0f, 0.0f, -0.5f};
        static const float north[3] = {0.0f, 0.0f, 0.5f};
        static const float* const positions[kBlockMeshVertices] = {
            top,    south, west,  top,    east,  south, top,    north, east,  top,    west,  north,
            bottom, west,  south, bottom, south, east,  bottom, east,  north, bottom, north, west,
        };
        static const float corner[3][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
        for (int v = 0; v < kBlockMeshVertices; ++v) {
            float* out = values + v * kBlockMeshFloats;
            out[0] = corner[v % 3][0];
            out[1] = corner[v % 3][1];
            out[2] = positions[v][0];
            out[3] = positions[v][1];
            out[4] = positions[v][2];
        }
    }
};

const BlockMesh kBlockMesh;

}  // namespace

const float* blockMesh() { return kBlockMesh.values; }

uint32_t buildBlockList() {
    const GLuint name = glGenLists(1);
    if (name == 0) return 0;
    glNewList(name, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (int v = 0; v < kBlockMeshVertices; ++v) {
        const float* vertex = blockMesh() + v * kBlockMeshFloats;
        glTexCoord2fv(vertex);
        glVertex3fv(vertex + 2);
    }
    glEnd();
    glEndList();
    return name;
}
