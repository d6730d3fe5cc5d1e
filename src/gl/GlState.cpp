// The GL state cache: compares each request with what GL is known to hold,
// and in a debug run checks at the end of a frame that the cache and GL agree.
#include "gl/GlState.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

void setSwitch(GLenum cap, bool on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

// Both arrays go on or off together, since the cache keeps one bit, kBlockArrays, for the pair.
void setArrays(bool on) {
    if (on) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
    } else {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

// The stencil function and operations of a stencil mode field.
void setStencilMode(uint32_t mode) {
    // The whole field is compared, so a value with both mode bits set would fall through to the GL
    // defaults at the end.
    if (mode == GlState::kStencilMark) {
        glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFF);
        // GL_INCR stops at the buffer's largest value, so a pixel marked many times never wraps
        // back to 0 and reads as unmarked.
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);  // a passing fragment counts up
    } else if (mode == GlState::kStencilCut) {
        // Passes only where 0 >= the stored value, and sets what it passes
        // or fails back to 0.
        glStencilFunc(GL_GEQUAL, 0, 0xFFFFFFFF);
        // A stored 2 fails (0 >= 2 is false): the fragment is dropped and the pixel becomes 0. A
        // stored 0 passes and stays 0 whatever the depth test says, as the middle KEEP is reached
        // only after a pass. So each pixel covered ends at 0.
        glStencilOp(GL_ZERO, GL_KEEP, GL_ZERO);
    } else {
        glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
}

std::string glErrorText(GLenum error) {
    char text[32];
    std::snprintf(text, sizeof text, "GL error 0x%04X", unsigned(error));
    return text;
}

}  // namespace

void GlState::apply(const Pass& pass) {
    const uint32_t todo = pass.mask & ((bits_ ^ pass.bits) | ~known_);
    if (todo == 0) return;
    const uint32_t want = pass.bits;
    if (todo & kStencilTest) setSwitch(GL_STENCIL_TEST, (want & kStencilTest) != 0);
    if (todo & kStencilMode) setStencilMode(want & kStencilMode);
    if (todo & kDepthWrite) glDepthMask((want & kDepthWrite) ? GL_TRUE : GL_FALSE);
    if (todo & kColourWrite) {
        const GLboolean on = (want & kColourWrite) ? GL_TRUE : GL_FALSE;
        glColorMask(on, on, on, on);
    }
    if (todo & kTexture2D) setSwitch(GL_TEXTURE_2D, (want & kTexture2D) != 0);
    if (todo & kDepthTest) setSwitch(GL_DEPTH_TEST, (want & kDepthTest) != 0);
    if (todo & kFog) setSwitch(GL_FOG, (want & kFog) != 0);
    if (todo & kScissorTest) setSwitch(GL_SCISSOR_TEST, (want & kScissorTest) != 0);
    if (todo & kBlockArrays) setArrays((want & kBlockArrays) != 0);
    // The stencil mode is one field: both of its bits become known together.
    const uint32_t mask = (pass.mask & kStencilMode) ? (pass.mask | kStencilMode) : pass.mask;
    // Bits outside the mask keep their old value. This runs after the GL calls above, so the cache
    // records what has already been asked of GL.
    bits_ = (bits_ & ~mask) | (want & mask);
    known_ |= mask;
}

void GlState::bindTexture(uint32_t texture) {
    // The known flag matters because 0 is a valid binding and also the initial texture_: without
    // it, a first request for texture 0 would be skipped whatever GL had bound.
    if (textureKnown_ && texture == texture_) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    texture_ = texture;
    textureKnown_ = true;
}

void GlState::setColour(const float* rgb) {
    if (colourKnown_ && colour_[0] == rgb[0] && colour_[1] == rgb[1] && colour_[2] == rgb[2] && colour_[3] == 1.0f)
        return;
    // glColor3fv also sets alpha to 1, which is why the cache stores 1 as the fourth value.
    glColor3fv(rgb);
    colour_[0] = rgb[0];
    colour_[1] = rgb[1];
    colour_[2] = rgb[2];
    colour_[3] = 1.0f;
    colourKnown_ = true;
}

void GlState::setScissor(int x, int y, int width, int height) {
    // The box is compared as a whole: one changed number sends all four.
    if (scissorKnown_ && x == scissor_[0] && y == scissor_[1] && width == scissor_[2] && height == scissor_[3]) return;
    glScissor(x, y, width, height);
    scissor_[0] = x;
    scissor_[1] = y;
    scissor_[2] = width;
    scissor_[3] = height;
    scissorKnown_ = true;
}

void GlState::setPixelStore(uint32_t parameter, int value) {
    // Anything other than GL_PACK_ALIGNMENT is filed under the unpack alignment, so callers must
    // pass one of those two names. The references below pick the matching pair of members, and
    // writing through them updates the cache.
    const bool pack = parameter == GL_PACK_ALIGNMENT;
    int& cached = pack ? packAlignment_ : unpackAlignment_;
    bool& known = pack ? packKnown_ : unpackKnown_;
    if (known && cached == value) return;
    glPixelStorei(GLenum(parameter), value);
    cached = value;
    known = true;
}

// Only the known flags are cleared. The old values stay behind, so the getters mean something only
// while their known flag is true.
void GlState::forget() {
    known_ = 0;
    textureKnown_ = false;
    colourKnown_ = false;
    scissorKnown_ = false;
    packKnown_ = false;
    unpackKnown_ = false;
}

void GlState::forgetUnlisted() {
    // The other switches, the texture, the colour and the scissor box stay known.
    known_ &= ~uint32_t(kBlockArrays);
    packKnown_ = false;
    unpackKnown_ = false;
}

void GlState::pushTextState(uint32_t atlas, const float* rgba) {
    // The enable group covers the four switches set below, the texture group the binding and
    // environment mode, the colour-buffer group the alpha function, and the current group the
    // colour. These calls bypass the cache, so apply, bindTexture and setColour must not be used
    // before popTextState: the pop would undo their effect in GL but not in the cache.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT);
    // A glyph's fragments have the given colour; unset atlas pixels make none.
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_ALPHA_TEST);
    // Modulation multiplies the atlas alpha by the alpha in rgba, so a texel of alpha 0 stays 0
    // and is rejected here. With an rgba alpha of 0 no text appears at all.
    glAlphaFunc(GL_GREATER, 0.0f);
    glColor4fv(rgba);
}

// Needs exactly one earlier pushTextState, as GL's attribute stack is last in, first out. The
// matrix stacks are not part of it.
void GlState::popTextState() { glPopAttrib(); }

bool GlState::checksEnabled() {
#ifndef NDEBUG
    return true;
#else
    const char* value = std::getenv("KELVANE_GL_CHECKS");
    // Only the exact text 0 turns the checks off; 00 or no leaves them on.
    return value && *value && std::strcmp(value, "0") != 0;
#endif
}

std::string GlState::checkCacheMatchesGl() const {
    struct Cap {
        uint32_t bit;
        GLenum cap;
        const char* name;
    };
    const Cap caps[] = {
        {kStencilTest, GL_STENCIL_TEST, "the stencil test"}, {kTexture2D, GL_TEXTURE_2D, "2D texturing"},
        {kDepthTest, GL_DEPTH_TEST, "the depth test"},       {kFog, GL_FOG, "fog"},
        {kScissorTest, GL_SCISSOR_TEST, "the scissor test"},
    };
    for (const Cap& c : caps) {
        // An unknown switch may hold a stale value in bits_, so comparing it would report false
        // differences.
        if (!(known_ & c.bit)) continue;
        const bool cached = (bits_ & c.bit) != 0;
        if ((glIsEnabled(c.cap) == GL_TRUE) != cached)
            return std::string(c.name) + " is " + (cached ? "off" : "on") + " but the cache says " +
                   (cached ? "on" : "off");
    }
    if (known_ & kBlockArrays) {
        const bool cached = (bits_ & kBlockArrays) != 0;
        // One cached bit stands for two GL switches, so each must match it.
        if ((glIsEnabled(GL_VERTEX_ARRAY) == GL_TRUE) != cached ||
            (glIsEnabled(GL_TEXTURE_COORD_ARRAY) == GL_TRUE) != cached)
            return "the client arrays differ from the cache";
    }
    if (known_ & kDepthWrite) {
        GLboolean on = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &on);
        if ((on == GL_TRUE) != ((bits_ & kDepthWrite) != 0)) return "the depth write mask differs from the cache";
    }
    if (known_ & kColourWrite) {
        GLboolean on[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
        glGetBooleanv(GL_COLOR_WRITEMASK, on);
        const GLboolean want = (bits_ & kColourWrite) ? GL_TRUE : GL_FALSE;
        for (GLboolean channel : on)
            if (channel != want) return "the colour write mask differs from the cache";
    }
    if (known_ & kStencilMode) {
        const uint32_t mode = bits_ & kStencilMode;
        // Expected function, then the stencil-fail, depth-fail and pass operations, in the order
        // of names below. This repeats the choices in setStencilMode, so a change there must be
        // made here too.
        const GLint want[4] = {mode == kStencilCut ? GL_GEQUAL : GL_ALWAYS, mode == kStencilCut ? GL_ZERO : GL_KEEP,
                               GL_KEEP, mode == kStencilMark ? GL_INCR : (mode == kStencilCut ? GL_ZERO : GL_KEEP)};
        const GLenum names[4] = {GL_STENCIL_FUNC, GL_STENCIL_FAIL, GL_STENCIL_PASS_DEPTH_FAIL,
                                 GL_STENCIL_PASS_DEPTH_PASS};
        for (int i = 0; i < 4; ++i) {
            GLint value = 0;
            glGetIntegerv(names[i], &value);
            if (value != want[i]) return "the stencil function or operations differ from the cache";
        }
        GLint ref = -1;
        glGetIntegerv(GL_STENCIL_REF, &ref);
        if (ref != 0) return "the stencil reference differs from the cache";
    }
    if (textureKnown_) {
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        if (GLuint(bound) != texture_) return "the bound texture differs from the cache";
    }
    if (colourKnown_) {
        GLfloat current[4] = {0, 0, 0, 0};
        glGetFloatv(GL_CURRENT_COLOR, current);
        for (int i = 0; i < 4; ++i)
            if (current[i] != colour_[i]) return "the current colour differs from the cache";
    }
    if (scissorKnown_) {
        GLint box[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        for (int i = 0; i < 4; ++i)
            if (box[i] != scissor_[i]) return "the scissor box differs from the cache";
    }
    const struct {
        bool known;
        int cached;
        GLenum name;
    } stores[] = {{packKnown_, packAlignment_, GL_PACK_ALIGNMENT},
                  {unpackKnown_, unpackAlignment_, GL_UNPACK_ALIGNMENT}};
    for (const auto& s : stores) {
        if (!s.known) continue;
        GLint value = 0;
        glGetIntegerv(s.name, &value);
        if (value != s.cached) return "a pixel-store alignment differs from the cache";
    }
    return "";
}

std::string GlState::checkEndOfFrame() const {
    // Read before any query of this check, so an error found here comes from earlier calls and not
    // from the check itself.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) return glErrorText(error) + " during the frame";
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // Depth 1 is the base matrix alone; 2 means one push was left without its pop.
    if (depth != 1) return "the modelview stack is " + std::to_string(depth) + " deep";
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    if (depth != 1) return "the projection stack is " + std::to_string(depth) + " deep";
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    if (mode != GL_MODELVIEW) return "the matrix mode is not the modelview";
    // The cheaper state queries come before the stencil readback, so a mismatch is reported
    // without paying for the copy.
    std::string cache = checkCacheMatchesGl();
    if (!cache.empty()) return cache;

    // Room drawing relies on a stencil of zeros between rooms, since no
    // frame clears it. The readback's alignment is set and put back here so
    // the check leaves the pack state as it found it.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] > 0 && viewport[3] > 0) {
        // Short of memory for the copy, the stencil goes unchecked rather
        // than the frame loop seeing an exception.
        std::vector<GLubyte> stencil;
        try {
            // Widened before multiplying so the product is not limited to int; one byte a pixel
            // makes 307200 for 640 x 480.
            stencil.resize(size_t(viewport[2]) * size_t(viewport[3]));
        } catch (const std::bad_alloc&) {
            return "";
        }
        GLint alignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        // Rows must be packed without padding to fit the buffer: at alignment 4, a 641-pixel row
        // would take 644 bytes and run past the end. GL is called directly and the old value comes
        // from GL, since the cache may not know it and this const method leaves it alone.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(viewport[0], viewport[1], viewport[2], viewport[3], GL_STENCIL_INDEX, GL_UNSIGNED_BYTE,
                     stencil.data());
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        for (size_t i = 0; i < stencil.size(); ++i) {
            // GL returns rows bottom first, so the reported position counts from the window's
            // lower left. With a 640-wide viewport at 0, 0, index 1283 is pixel (3, 2).
            if (stencil[i] != 0)
                return "the stencil holds " + std::to_string(stencil[i]) + " at pixel (" +
                       std::to_string(viewport[0] + int(i % size_t(viewport[2]))) + ", " +
                       std::to_string(viewport[1] + int(i / size_t(viewport[2]))) + ")";
        }
    }
    // Catches errors raised by the check's own calls. If there is no stencil buffer, for instance,
    // glReadPixels fails and leaves the vector's zeros untouched, so the scan passes and only this
    // shows it.
    const GLenum late = glGetError();
    if (late != GL_NO_ERROR) return glErrorText(late) + " while checking";
    return "";
}
