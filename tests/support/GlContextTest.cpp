// The hidden context must offer what the portal drawing depends on.
#include <GL/gl.h>

#include "support/GlContext.h"

TEST_F(GlTest, HiddenContextHasDepthAndStencil) {
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_GE(depth, 16);
    EXPECT_GE(stencil, 8);
    glClearColor(1, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(pixelAt(10, 10), 0xFF0000u);
}
