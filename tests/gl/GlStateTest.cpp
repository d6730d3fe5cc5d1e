// The GL state cache: named passes let through exactly the calls that change
// GL's state, forgetting makes every request go to GL again, and the
// end-of-frame check finds state broken behind the cache's back, while the
// viewer's real frames pass it.
#include "gl/GlState.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/AppObjects.h"
#include "app/Application.h"
#include "app/RootPath.h"
#include "input/Controls.h"
#include "input/DisplayFlags.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/TempTree.h"

namespace {

using Names = std::vector<std::string>;

class GlStateTest : public GlTest {
protected:
    // A reference to an object the fixture doesn't create, so nothing here assumes an empty cache;
    // tests that need one call forget().
    GlState& gl = hiddenGlState();
};

// Every case forgets, applies the passes of `before` unrecorded, then compares the calls sent by
// one more pass with the exact expected list, order included.
TEST_F(GlStateTest, PassesSendOnlyWhatDiffersFromTheCache) {
    struct Case {
        const char* what;
        std::vector<GlState::Pass> before;  // applied first, not recorded
        GlState::Pass pass;
        Names calls;
    };
    // The lists follow from what two passes share. Going from mark to cut sends no glEnable, as
    // the stencil test is already on; going from cut to surfaces sends a lone glDisable, as
    // nothing else has to change. Blocks after a room's three passes send nothing, so those passes
    // must leave alone all that kBlocks sets.
    const Case cases[] = {
        {"mark from nothing known",
         {},
         GlState::kMarkOpenings,
         {"glEnable", "glStencilFunc", "glStencilOp", "glDepthMask", "glColorMask"}},
        {"mark again", {GlState::kMarkOpenings}, GlState::kMarkOpenings, {}},
        {"mark to cut",
         {GlState::kMarkOpenings},
         GlState::kCutFloor,
         {"glStencilFunc", "glStencilOp", "glDepthMask", "glColorMask"}},
        {"cut to surfaces", {GlState::kMarkOpenings, GlState::kCutFloor}, GlState::kRoomSurfaces, {"glDisable"}},
        // The next room: the stencil mode left from the cut must change again.
        {"surfaces to mark",
         {GlState::kCutFloor, GlState::kRoomSurfaces},
         GlState::kMarkOpenings,
         {"glEnable", "glStencilFunc", "glStencilOp", "glDepthMask", "glColorMask"}},
        {"blocks' arrays once", {GlState::kBlocks}, GlState::kBlocks, {}},
        {"blocks after a room's passes",
         {GlState::kBlocks, GlState::kMarkOpenings, GlState::kCutFloor, GlState::kRoomSurfaces},
         GlState::kBlocks,
         {}},
        {"overlay from the world", {GlState::kWorld3D}, GlState::kOverlay2D, {"glDisable", "glDisable", "glDisable"}},
        {"world from the overlay", {GlState::kOverlay2D}, GlState::kWorld3D, {"glEnable", "glEnable", "glEnable"}},
        {"scissor on twice", {GlState::kScissorOn}, GlState::kScissorOn, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, values cached by the previous case would shorten the list of calls.
        gl.forget();
        for (const GlState::Pass& p : c.before) gl.apply(p);
        GlRecorder rec;
        gl.apply(c.pass);
        EXPECT_EQ(rec.names(), c.calls);
        // Skipping calls is right only if the cache still agrees with GL, so that is checked after
        // every case, including those that sent nothing.
        EXPECT_EQ(gl.checkCacheMatchesGl(), "");
    }
}

// The passes reach GL with the values room drawing needs: read back from GL.
TEST_F(GlStateTest, NamedPassesSetTheirStencilAndMasks) {
    struct Case {
        GlState::Pass pass;
        bool stencilOn, depthWrite, colourWrite;
        GLint func, fail, zpass;
    };
    // Marking counts in the stencil (GL_INCR) while depth and colour stay untouched. Cutting
    // writes both again, and zeroes the stencil where the stencil test fails as well as where the
    // pixel is drawn.
    const Case cases[] = {
        {GlState::kMarkOpenings, true, false, false, GL_ALWAYS, GL_KEEP, GL_INCR},
        {GlState::kCutFloor, true, true, true, GL_GEQUAL, GL_ZERO, GL_ZERO},
    };
    for (const Case& c : cases) {
        // No forget() is needed here: the values are read from GL itself, so they must be right
        // whether the cache sent a call or skipped it.
        gl.apply(c.pass);
        EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST) == GL_TRUE, c.stencilOn);
        GLboolean depth = GL_FALSE, colour[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
        glGetBooleanv(GL_COLOR_WRITEMASK, colour);
        EXPECT_EQ(depth == GL_TRUE, c.depthWrite);
        EXPECT_EQ(colour[0] == GL_TRUE && colour[3] == GL_TRUE, c.colourWrite);
        GLint func = 0, fail = 0, zpass = 0;
        glGetIntegerv(GL_STENCIL_FUNC, &func);
        glGetIntegerv(GL_STENCIL_FAIL, &fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &zpass);
        EXPECT_EQ(func, c.func);
        EXPECT_EQ(fail, c.fail);
        EXPECT_EQ(zpass, c.zpass);
    }
    gl.apply(GlState::kRoomSurfaces);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

// The count is traced through each case: two equal requests send 1 call, another value and the
// return to the first make 3, and the same value after forget() makes 4.
TEST_F(GlStateTest, RepeatedRequestsAreSkippedUntilForgotten) {
    const float teal[3] = {0, 0.7f, 0.7f};
    const float white[3] = {1, 1, 1};
    struct Case {
        const char* call;
        std::function<void()> request;
        std::function<void()> other;  // a different value
    };
    // `other` must differ from `request`, or the count of 3 can't be reached. The two scissors
    // differ in height alone (40 and 41), so a cache that compared only part of the box would
    // fail.
    const Case cases[] = {
        {"glBindTexture", [&] { gl.bindTexture(7); }, [&] { gl.bindTexture(8); }},
        {"glColor3fv", [&] { gl.setColour(teal); }, [&] { gl.setColour(white); }},
        {"glScissor", [&] { gl.setScissor(1, 2, 30, 40); }, [&] { gl.setScissor(1, 2, 30, 41); }},
        {"glPixelStorei", [&] { gl.setPixelStore(GL_UNPACK_ALIGNMENT, 1); },
         [&] { gl.setPixelStore(GL_UNPACK_ALIGNMENT, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // A new recorder for each case starts the counts at 0. The first request must reach GL,
        // which holds from the second case on because the previous one called forget().
        GlRecorder rec;
        c.request();
        c.request();
        EXPECT_EQ(rec.count(c.call), 1u) << "a repeat is skipped";
        c.other();
        c.request();
        EXPECT_EQ(rec.count(c.call), 3u) << "a change goes through";
        gl.forget();
        c.request();
        EXPECT_EQ(rec.count(c.call), 4u) << "after forget() the same value goes through";
        EXPECT_EQ(gl.checkCacheMatchesGl(), "");
    }
    // The last case leaves the alignment at 1; this puts back 4, GL's initial value.
    gl.setPixelStore(GL_UNPACK_ALIGNMENT, 4);
}

// Each fault is made behind the cache's back (or left unbalanced) after a
// clean state; the check must name it.
TEST_F(GlStateTest, EndOfFrameCheckFindsStateBrokenBehindTheCache) {
    // Gives the cache a known value for everything the faults below disturb. The mending calls
    // restore these same values, so a change here has to be made there too.
    gl.apply(GlState::kWorld3D);
    gl.apply(GlState::kRoomSurfaces);
    gl.bindTexture(0);
    const float white[3] = {1, 1, 1};
    gl.setColour(white);
    gl.setScissor(0, 0, 640, 480);
    gl.setPixelStore(GL_UNPACK_ALIGNMENT, 4);
    // Asserted, because the cases prove nothing unless the message is empty before the first
    // fault.
    ASSERT_EQ(gl.checkEndOfFrame(), "") << "the clean state passes";

    // `breakIt` calls GL directly, so the cache doesn't learn of the change. `mendIt` must undo it
    // completely, since the next case starts from the state it leaves.
    struct Case {
        const char* fault;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        const char* found;  // part of the message
    };
    // A matrix stack has depth 1 when nothing is pushed, so one stray push reads as 2. The GL
    // error comes from a value that glEnable doesn't know (GL_INVALID_ENUM, 0x0500); its mending
    // is empty, because reading an error with glGetError also clears it.
    const Case cases[] = {
        {"stencil test on", [] { glEnable(GL_STENCIL_TEST); }, [] { glDisable(GL_STENCIL_TEST); }, "the stencil test"},
        {"fog off", [] { glDisable(GL_FOG); }, [] { glEnable(GL_FOG); }, "fog"},
        {"depth writes off", [] { glDepthMask(GL_FALSE); }, [] { glDepthMask(GL_TRUE); }, "depth write"},
        {"one colour channel off", [] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE); },
         [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }, "colour write"},
        {"another texture", [] { glBindTexture(GL_TEXTURE_2D, 3); }, [] { glBindTexture(GL_TEXTURE_2D, 0); },
         "bound texture"},
        {"another colour", [] { glColor3f(1, 0, 0); }, [] { glColor3f(1, 1, 1); }, "current colour"},
        {"another scissor", [] { glScissor(0, 0, 10, 10); }, [] { glScissor(0, 0, 640, 480); }, "scissor box"},
        {"another alignment", [] { glPixelStorei(GL_UNPACK_ALIGNMENT, 2); },
         [] { glPixelStorei(GL_UNPACK_ALIGNMENT, 4); }, "alignment"},
        {"a GL error", [] { glEnable(GL_TEXTURE_2D + 0x4000); }, [] {}, "GL error 0x0500"},
        {"modelview pushed", [] { glPushMatrix(); }, [] { glPopMatrix(); }, "modelview stack is 2"},
        {"projection pushed",
         [] {
             // The matrix mode goes back to modelview after the push, so the stack depth is the
             // one thing wrong; a mode left on projection is a case of its own below.
             glMatrixMode(GL_PROJECTION);
             glPushMatrix();
             glMatrixMode(GL_MODELVIEW);
         },
         [] {
             // glPopMatrix works on the current mode's stack, so the projection has to be selected
             // before it.
             glMatrixMode(GL_PROJECTION);
             glPopMatrix();
             glMatrixMode(GL_MODELVIEW);
         },
         "projection stack is 2"},
        {"projection left current", [] { glMatrixMode(GL_PROJECTION); }, [] { glMatrixMode(GL_MODELVIEW); },
         "matrix mode"},
        {"a stencil mark left",
         [] {
             // The scissor confines glClear to the single pixel (5, 7). Afterwards the clear
             // value, the box and the test are put back, so that only the stencil buffer is wrong;
             // the mending glClear also relies on the clear value being 0 again.
             glEnable(GL_SCISSOR_TEST);
             glScissor(5, 7, 1, 1);
             glClearStencil(1);
             glClear(GL_STENCIL_BUFFER_BIT);
             glClearStencil(0);
             glScissor(0, 0, 640, 480);
             glDisable(GL_SCISSOR_TEST);
         },
         [] { glClear(GL_STENCIL_BUFFER_BIT); }, "stencil holds 1 at pixel (5, 7)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        c.breakIt();
        const std::string found = gl.checkEndOfFrame();
        EXPECT_NE(found.find(c.found), std::string::npos) << found;
        c.mendIt();
        // Shows that the check reports the present state and doesn't hold on to an earlier fault.
        EXPECT_EQ(gl.checkEndOfFrame(), "") << "mended";
    }
}

// The viewer's own frames, on a tree with openings and blocks, every toggle
// of the floor and the overlay, leave what the check wants.
class GlStateFrameTest : public GlTest {
protected:
    // The order matters: the base class comes first, the tree is filled before its root is handed
    // over, and the GL state is set through objects_.gl, which exists for use only once
    // createAppObjects() has succeeded.
    void SetUp() override {
        GlTest::SetUp();
        tree_.folders("", 3);
        tree_.files("", 5);
        tree_.folders("d1", 2);
        tree_.files("d1", 4);
        objects_.rootPath = rootFolder(tree_.root());
        ASSERT_TRUE(createAppObjects(objects_));
        setFixedGlState(objects_.gl);
    }
    void TearDown() override { destroyAppObjects(objects_); }

    // Declared before objects_, so by C++'s reverse order of destruction the folder outlives the
    // objects that refer to it.
    TempTree tree_;
    AppObjects objects_;
};

TEST_F(GlStateFrameTest, EveryFrameLeavesACleanStateThatTheCacheKnows) {
    // Five of the sixteen combinations, chosen so that every flag is seen both on and off.
    const struct {
        bool floor, fps, info, drawAll;
    } cases[] = {
        {true, true, true, false}, {false, true, false, false}, {true, false, false, false},
        {true, false, true, true}, {false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "floor " << c.floor << " fps " << c.fps << " info " << c.info << " all "
                                        << c.drawAll);
        objects_.flags.portalStencil = c.floor;
        objects_.flags.showFps = c.fps;
        objects_.flags.showCameraInfo = c.info;
        objects_.scene->setDrawAll(c.drawAll);
        // The first frame starts from what the previous settings left, the second from what a
        // frame with the same settings left; both must end clean.
        for (int frame = 0; frame < 2; ++frame) {
            uint32_t lastTick = 0;
            ASSERT_TRUE(renderFrame(objects_, lastTick));
            EXPECT_EQ(objects_.gl.checkEndOfFrame(), "") << "frame " << frame;
        }
    }
}

}  // namespace
