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

uint32_t buildBlockList() {
    // An octahedron twice as tall as it is wide; every triangle is
    // counter-clockwise seen from outside.
    static const GLfloat top[3] = {0.0f, 1.0f, 0.0f};
    static const GLfloat bottom[3] = {0.0f, -1.0f, 0.0f};
    static const GLfloat west[3] = {-0.5f, 0.0f, 0.0f};
    static const GLfloat east[3] = {0.5f, 0.0f, 0.0f};
    static const GLfloat south[3] = {0.0f, 0.0f, -0.5f};
    static const GLfloat north[3] = {0.0f, 0.0f, 0.5f};
    static const GLfloat* const positions[24] = {
        top, south, west,    top, east, south,    top, north, east,    top, west, north,
        bottom, west, south, bottom, south, east, bottom, east, north, bottom, north, west,
    };
    static const GLfloat corner[3][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};

    const GLuint name = glGenLists(1);
    if (name == 0) return 0;
    glNewList(name, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (int v = 0; v < 24; ++v) {
        glTexCoord2fv(corner[v % 3]);
        glVertex3fv(positions[v]);
    }
    glEnd();
    glEndList();
    return name;
}
