// InputDevices: the key table in PC scan codes, the button bits, the cursor
// queries and the recentring target. Events are pushed into SDL's queue and
// go through the real pump, on a window made with SDL's offscreen driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <set>

#include "input/InputDevices.h"
#include "input/InputEvents.h"
#include "platform/GlWindow.h"
#include "platform/MessagePump.h"

namespace {

class InputDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        setHeadless(true);
        ASSERT_EQ(createGlWindow("Kelvane", 22, 0, 0, 640, 480), 0);
        while (pumpMessages() != 0) {
        }
        pumpMessages();
    }
    void TearDown() override { destroyGlWindow(); }

    static void pushKey(bool down, SDL_Scancode code) {
        SDL_Event e = {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void pushButton(bool down, Uint8 button) {
        SDL_Event e = {};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
};

TEST_F(InputDevicesTest, NothingIsDownAfterSetup) {
    for (int code = 0; code < 256; ++code) EXPECT_EQ(keyState[code], 0) << code;
    EXPECT_EQ(mouseButtonDown(1), 0u);
    EXPECT_EQ(mouseButtonDown(2), 0u);
    EXPECT_EQ(recentreX, -1);
    EXPECT_EQ(recentreY, -1);
}

TEST_F(InputDevicesTest, KeyBytesFollowPushedKeyEvents) {
    pushKey(true, SDL_SCANCODE_W);
    pushKey(true, SDL_SCANCODE_LEFT);
    pushKey(true, SDL_SCANCODE_SPACE);
    pumpMessages();
    EXPECT_EQ(keyState[KEY_W], 0x80);
    EXPECT_EQ(keyState[KEY_LEFT], 0x80);
    EXPECT_EQ(keyState[KEY_SPACE], 0x80);
    EXPECT_EQ(keyState[KEY_S], 0);

    // Held keys stay down from frame to frame until released.
    pumpMessages();
    EXPECT_EQ(keyState[KEY_W], 0x80);

    pushKey(false, SDL_SCANCODE_W);
    pushKey(false, SDL_SCANCODE_LEFT);
    pumpMessages();
    EXPECT_EQ(keyState[KEY_W], 0);
    EXPECT_EQ(keyState[KEY_LEFT], 0);
    EXPECT_EQ(keyState[KEY_SPACE], 0x80);

    // The table is a per-frame snapshot: a direct write lasts until the poll.
    keyState[KEY_M] = 0x80;
    pumpMessages();
    EXPECT_EQ(keyState[KEY_M], 0);
}

TEST_F(InputDevicesTest, PressAndReleaseInOneFrameLeavesTheKeyUp) {
    pushKey(true, SDL_SCANCODE_F);
    pushKey(false, SDL_SCANCODE_F);
    pumpMessages();
    EXPECT_EQ(keyState[KEY_F], 0);
}

TEST(InputKeyMapTest, StandardKeysHaveTheirPcScanCodes) {
    const struct {
        SDL_Scancode sdl;
        unsigned char pc;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_0, 0x0B},
        {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_Q, 0x10},
        {SDL_SCANCODE_W, KEY_W}, {SDL_SCANCODE_I, KEY_I}, {SDL_SCANCODE_P, 0x19},
        {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_A, KEY_A},
        {SDL_SCANCODE_S, KEY_S}, {SDL_SCANCODE_D, KEY_D}, {SDL_SCANCODE_F, KEY_F},
        {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A},
        {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_C, KEY_C},
        {SDL_SCANCODE_B, KEY_B}, {SDL_SCANCODE_M, KEY_M}, {SDL_SCANCODE_SLASH, 0x35},
        {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, KEY_SPACE},
        {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
        {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
        {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, KEY_UP},
        {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, KEY_LEFT}, {SDL_SCANCODE_RIGHT, KEY_RIGHT},
        {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, KEY_DOWN}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
        {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3},
    };
    for (const auto& c : cases) EXPECT_EQ(pcScanCode(c.sdl), c.pc) << SDL_GetScancodeName(c.sdl);
    EXPECT_EQ(pcScanCode(SDL_SCANCODE_NONUSHASH), 0x2B);  // backslash's place on ISO boards
    EXPECT_EQ(pcScanCode(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(pcScanCode(SDL_SCANCODE_AC_BACK), 0);
}

TEST(InputKeyMapTest, EveryLetterDigitAndFunctionKeyHasItsOwnCode) {
    std::set<unsigned char> seen;
    int mapped = 0;
    for (int sdl = SDL_SCANCODE_A; sdl <= SDL_SCANCODE_F12; ++sdl) {
        if (sdl == SDL_SCANCODE_NONUSHASH) continue;  // shares backslash's code
        const unsigned char pc = pcScanCode(SDL_Scancode(sdl));
        EXPECT_NE(pc, 0) << SDL_GetScancodeName(SDL_Scancode(sdl));
        seen.insert(pc);
        ++mapped;
    }
    EXPECT_EQ(int(seen.size()), mapped) << "two keys share a code";
    // And across the whole SDL range no code is used twice.
    std::set<unsigned char> all;
    int count = 0;
    for (int sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl) {
        const unsigned char pc = pcScanCode(SDL_Scancode(sdl));
        if (!pc || sdl == SDL_SCANCODE_NONUSHASH) continue;
        all.insert(pc);
        ++count;
    }
    EXPECT_EQ(int(all.size()), count);
}

TEST_F(InputDevicesTest, ButtonBitsFollowTheLastEventOfTheFrame) {
    pushButton(true, SDL_BUTTON_LEFT);
    pushButton(false, SDL_BUTTON_LEFT);
    pumpMessages();
    EXPECT_EQ(mouseButtonDown(1), 0u) << "pressed and released in one frame";

    pushButton(true, SDL_BUTTON_LEFT);
    pushButton(true, SDL_BUTTON_RIGHT);
    pushButton(true, SDL_BUTTON_MIDDLE);  // no bit of its own
    pumpMessages();
    EXPECT_EQ(mouseButtonDown(1), 1u);
    EXPECT_EQ(mouseButtonDown(2), 2u);
    EXPECT_EQ(mouseButtons, 3);
    EXPECT_EQ(mouseButtonDown(0x103), 3u) << "only the low 8 bits of the mask count";

    // No event: the bits stay.
    pumpMessages();
    EXPECT_EQ(mouseButtons, 3);

    pushButton(false, SDL_BUTTON_RIGHT);
    pushButton(false, SDL_BUTTON_MIDDLE);
    pumpMessages();
    EXPECT_EQ(mouseButtons, 1);
}

TEST_F(InputDevicesTest, AFrameKeepsAtMostSixteenButtonEvents) {
    for (int i = 0; i < 8; ++i) {
        pushButton(true, SDL_BUTTON_RIGHT);
        pushButton(false, SDL_BUTTON_RIGHT);
    }
    pushButton(true, SDL_BUTTON_RIGHT);  // the 17th is lost
    pumpMessages();
    EXPECT_EQ(mouseButtonDown(2), 0u);
    pushButton(true, SDL_BUTTON_RIGHT);
    pumpMessages();
    EXPECT_EQ(mouseButtonDown(2), 2u);
}

TEST_F(InputDevicesTest, MotionMakesThePollReadTheCursor) {
    warpCursor(-100, 40);  // a real motion, through SDL's own mouse state
    pumpMessages();
    EXPECT_EQ(cursorX, 220);
    EXPECT_EQ(cursorY, 280);
    EXPECT_EQ(mouseDeltaX(), -100);
    EXPECT_EQ(mouseDeltaY(), 40);

    // A motion event without real motion reads the same position again.
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 5;
    e.motion.y = 5;
    SDL_PushEvent(&e);
    SDL_PushEvent(&e);
    pumpMessages();
    EXPECT_EQ(cursorX, 220);
    EXPECT_EQ(cursorY, 280);
}

TEST_F(InputDevicesTest, RecentreTargetAndItsBounds) {
    const struct {
        int dx, dy;
        int16_t x, y;
    } cases[] = {
        {0, 0, 320, 240},
        {320, 240, 640, 480},    // right and bottom edges are inside
        {-320, -240, 0, 0},      // left and top edges too
        {321, 0, -1, -1},        // one beyond the right edge
        {0, 241, -1, -1},
        {-321, 0, -1, -1},
        {0, -241, -1, -1},
        {-32768, -32768, -1, -1},
        {0x10000 + 10, 0x10000 - 10, 330, 230},  // offsets are 16-bit
    };
    for (const auto& c : cases) {
        setRecentre(c.dx, c.dy);
        EXPECT_EQ(recentreX, c.x) << c.dx << ", " << c.dy;
        EXPECT_EQ(recentreY, c.y) << c.dx << ", " << c.dy;
    }
}

TEST_F(InputDevicesTest, DeltasAreSixteenBitOffsetsFromTheCentre) {
    cursorX = 0;
    cursorY = 479;
    EXPECT_EQ(mouseDeltaX(), -320);
    EXPECT_EQ(mouseDeltaY(), 239);
    cursorX = -32768;
    EXPECT_EQ(mouseDeltaX(), int16_t(-32768 - 320));  // wraps like the 16-bit value it is
}

TEST(InputDevicesSetupTest, SetupNeedsTheWindow) {
    EXPECT_EQ(setupLL(), 1);
}

}  // namespace
