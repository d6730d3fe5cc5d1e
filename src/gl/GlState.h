// GlState: the one place that changes the GL context's switches (depth,
// stencil, write masks, enables, client arrays), the bound texture, the
// current colour, the scissor box and the pixel-store alignments. Each
// request is compared with what the cache knows GL holds and reaches the
// driver only when it changes something. The drawing passes ask for their
// state by name (Pass), so the frame's state changes read as a sequence of
// passes rather than mirrored enable/disable pairs.
//
// One cache mirrors one GL context, and is owned by whoever owns that
// context's drawing (the application's objects; in tests, the hidden
// context's fixture); whatever draws is handed it as a GlState&. A new
// cache, and one after forget(), knows nothing: the next request of every
// kind goes to GL. Code that changes this state behind the cache's back (a
// test resetting GL, another cache drawing in the same context) must call
// forget() before the cache is used again.
#pragma once

#include <cstdint>
#include <string>

class GlState {
public:
    // The switches of the state word. The two stencil modes form one field:
    // both clear is GL's default (always pass, keep).
    enum Switch : uint32_t {
        kStencilTest = 1u << 0,
        kStencilMark = 1u << 1,  // func ALWAYS 0 ~0, op KEEP KEEP INCR
        kStencilCut = 1u << 2,   // func GEQUAL 0 ~0, op ZERO KEEP ZERO
        kDepthWrite = 1u << 3,
        kColourWrite = 1u << 4,  // all four channels
        kTexture2D = 1u << 5,
        kDepthTest = 1u << 6,
        kFog = 1u << 7,
        kScissorTest = 1u << 8,
        kBlockArrays = 1u << 9,  // vertex and texture-coordinate client arrays
    };
    static constexpr uint32_t kStencilMode = kStencilMark | kStencilCut;

    // A named state: the switches in `mask` are set to their value in `bits`;
    // the others are left as they are.
    struct Pass {
        uint32_t bits;
        uint32_t mask;
    };
    static constexpr uint32_t kWriteMasks = kDepthWrite | kColourWrite;
    static constexpr uint32_t kStencilPass = kStencilTest | kStencilMode | kWriteMasks;
    // The openings of a room go into the stencil only: no colour, no depth.
    static constexpr Pass kMarkOpenings{kStencilTest | kStencilMark, kStencilPass};
    // The floor passes where nothing is marked and wipes the marks it covers.
    static constexpr Pass kCutFloor{kStencilTest | kStencilCut | kWriteMasks, kStencilPass};
    // Walls, and the floor when it is not cut: plain depth-tested drawing.
    // The stencil mode is left as it is: with the test off it does nothing.
    static constexpr Pass kRoomSurfaces{kWriteMasks, kStencilTest | kWriteMasks};
    // The blocks' vertex arrays stay on once turned on: nothing else in a
    // frame draws from client arrays, and turning them off and on again for
    // every batch was four driver calls per room.
    static constexpr Pass kBlocks{kBlockArrays, kBlockArrays};
    // The overlay's text: no texture (the font binds its own inside its
    // saved state), no depth test, no fog.
    static constexpr Pass kOverlay2D{0, kTexture2D | kDepthTest | kFog};
    // Back to the world after the overlay; fog comes on here, so from the
    // end of the first overlay on the world is fogged.
    static constexpr Pass kWorld3D{kTexture2D | kDepthTest | kFog, kTexture2D | kDepthTest | kFog};
    // Names and size frames over a room: depth-tested, writing no depth, so
    // they hide nothing drawn after them; Done puts depth writes back.
    static constexpr Pass kSceneMarks{0, kDepthWrite};
    static constexpr Pass kSceneMarksDone{kDepthWrite, kDepthWrite};
    // Untextured flat colour (size frames, legend swatches) and back.
    static constexpr Pass kFlatColour{0, kTexture2D};
    static constexpr Pass kTextured{kTexture2D, kTexture2D};
    // The culled drawing's scissor, on for the frame's rooms and off after.
    static constexpr Pass kScissorOn{kScissorTest, kScissorTest};
    static constexpr Pass kScissorOff{0, kScissorTest};

    // Sets the switches of `pass`, calling GL only for those that differ from
    // (or are not known in) the cache, in a fixed order.
    void apply(const Pass& pass);
    void bindTexture(uint32_t texture);                    // GL_TEXTURE_2D
    void setColour(const float* rgb);                      // three floats 0..1; alpha 1
    void setScissor(int x, int y, int width, int height);  // window pixels
    void setPixelStore(uint32_t parameter, int value);     // GL_PACK_ or GL_UNPACK_ALIGNMENT
    // Forgets everything: the next request of each kind goes to GL.
    void forget();
    // Forgets the state a display list does not hold (the client arrays'
    // switch and the pixel-store alignments, which GL sets at once while a
    // list is made and never on replay): after a replayed list the cache
    // is put back as the list left it, less these.
    void forgetUnlisted();

    // The text pass of the bitmap font: saves the enables, texture, colour
    // and transform state on GL's attribute stack, then sets up textured,
    // alpha-tested, unlit drawing of `atlas` in `rgba`. popTextState restores
    // all of it, so the cache holds true again afterwards without a change.
    void pushTextState(uint32_t atlas, const float* rgba);
    void popTextState();

    bool textureKnown() const { return textureKnown_; }
    uint32_t boundTexture() const { return texture_; }
    bool colourKnown() const { return colourKnown_; }
    const float* colour() const { return colour_; }  // RGBA
    bool scissorKnown() const { return scissorKnown_; }
    const int* scissor() const { return scissor_; }  // x, y, width, height

    // Whether the end-of-frame check runs: always in a build without NDEBUG,
    // otherwise when KELVANE_GL_CHECKS is set to a non-empty value other than 0.
    static bool checksEnabled();
    // The state a frame must leave behind: no GL error, both matrix stacks at
    // depth 1 with the modelview current, a stencil buffer of zeros in the
    // viewport (read back, so slow: only for the check), and every switch,
    // binding, colour, scissor box and alignment the cache knows equal to
    // what GL reports. Returns the first fault found, or "" when all hold.
    std::string checkEndOfFrame() const;
    // The cache-against-GL part of that check alone.
    std::string checkCacheMatchesGl() const;

private:
    uint32_t bits_ = 0;
    uint32_t known_ = 0;  // which switches bits_ holds for certain
    uint32_t texture_ = 0;
    bool textureKnown_ = false;
    float colour_[4] = {1, 1, 1, 1};
    bool colourKnown_ = false;
    int scissor_[4] = {0, 0, 0, 0};
    bool scissorKnown_ = false;
    int packAlignment_ = 4;
    int unpackAlignment_ = 4;
    bool packKnown_ = false;
    bool unpackKnown_ = false;
};
