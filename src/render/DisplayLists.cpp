// The two shared meshes. Both are compiled once and replayed with glCallList
// for every wall, floor and file block, so a frame sends no geometry itself.
#include "render/DisplayLists.h"

#include <GL/gl.h>

uint32_t buildPanelList() {
    const GLuint name = glGenLists(1);
    if (name == 0) return 0;
    glNewList(name, GL_COMPILE);
    // Four strips, one per row of the 4 x 4 cells; texture coordinates run
    // 0..1 across the square, so each vertex's is ((x + 1) / 2, (y + 1) / 2).
    for (int i = 0; i < 4; ++i) {
        const float y0 = 2.0f * float(i) / 4.0f - 1.0f;
        const float y1 = 2.0f * float(i + 1) / 4.0f - 1.0f;
        const float t0 = float(i) / 4.0f;
        const float t1 = float(i + 1) / 4.0f;
        glBegin(GL_TRIANGLE_STRIP);
        glTexCoord2f(0.0f, t1);
        glVertex3f(-1.0f, y1, 0.0f);
        glTexCoord2f(0.0f, t0);
        glVertex3f(-1.0f, y0, 0.0f);
        for (int j = 1; j <= 4; ++j) {
            const float x = 2.0f * float(j) / 4.0f - 1.0f;
            const float s = float(j) / 4.0f;
            glTexCoord2f(s, t1);
            glVertex3f(x, y1, 0.0f);
            glTexCoord2f(s, t0);
            glVertex3f(x, y0, 0.0f);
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
            top, south, west,    top, east, south,    top, north, east,    top, west, north,
            bottom, west, south, bottom, south, east, bottom, east, north, bottom, north, west,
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
