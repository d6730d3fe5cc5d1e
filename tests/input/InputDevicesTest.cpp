// InputDevices: the key table in PC scan codes, the button bits, the cursor
// queries and the recentring target. Events are pushed into SDL's queue and
// go through the real pump, on a window made with SDL's offscreen driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "input/InputDevices.h"
#include "input/InputPump.h"
#include "platform/GlWindow.h"
#include "platform/InputEvent.h"
#include "platform/MessagePump.h"

namespace {

class InputDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setHeadless(true);
        ASSERT_EQ(window.create("Kelvane", 22, 0, 0, 640, 480), 0);
        ASSERT_EQ(setupLL(input, window), 0);
        while (pumpInput(input) != 0) {}
        pumpInput(input);
    }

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

    GlWindow window;
    InputState input;  // fed by the pump, as the application's is
};

TEST_F(InputDevicesTest, NothingIsDownAfterSetup) {
    for (int code = 0; code < 256; ++code) EXPECT_EQ(input.keyState[code], 0) << code;
    EXPECT_EQ(mouseButtonDown(input, 1), 0u);
    EXPECT_EQ(mouseButtonDown(input, 2), 0u);
    EXPECT_EQ(input.recentreX, -1);
    EXPECT_EQ(input.recentreY, -1);
}

TEST_F(InputDevicesTest, KeyBytesFollowPushedKeyEvents) {
    pushKey(true, SDL_SCANCODE_W);
    pushKey(true, SDL_SCANCODE_LEFT);
    pushKey(true, SDL_SCANCODE_SPACE);
    pumpInput(input);
    EXPECT_EQ(input.keyState[KEY_W], 0x80);
    EXPECT_EQ(input.keyState[KEY_LEFT], 0x80);
    EXPECT_EQ(input.keyState[KEY_SPACE], 0x80);
    EXPECT_EQ(input.keyState[KEY_S], 0);

    // Held keys stay down from frame to frame until released.
    pumpInput(input);
    EXPECT_EQ(input.keyState[KEY_W], 0x80);

    pushKey(false, SDL_SCANCODE_W);
    pushKey(false, SDL_SCANCODE_LEFT);
    pumpInput(input);
    EXPECT_EQ(input.keyState[KEY_W], 0);
    EXPECT_EQ(input.keyState[KEY_LEFT], 0);
    EXPECT_EQ(input.keyState[KEY_SPACE], 0x80);

    // The table is a per-frame snapshot: a direct write lasts until the poll.
    input.keyState[KEY_M] = 0x80;
    pumpInput(input);
    EXPECT_EQ(input.keyState[KEY_M], 0);
}

// Key presses and typed text reach the frame in the order they came, with
// the modifiers of each press; releases are not in it, and the next frame
// starts empty.
TEST_F(InputDevicesTest, PressesAndTextAreKeptInOrderForOneFrame) {
    SDL_Event ctrlQ = {};
    ctrlQ.type = SDL_KEYDOWN;
    ctrlQ.key.keysym.scancode = SDL_SCANCODE_Q;
    ctrlQ.key.keysym.mod = KMOD_LCTRL;
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "ab");
    pushKey(true, SDL_SCANCODE_SLASH);
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    pushKey(false, SDL_SCANCODE_SLASH);
    ASSERT_EQ(SDL_PushEvent(&ctrlQ), 1);
    pushKey(true, SDL_SCANCODE_RETURN);
    pumpInput(input);
    const struct {
        unsigned char key;
        uint8_t modifiers;
        char byte;
    } expected[] = {{0x35, 0, 0}, {0, 0, 'a'}, {0, 0, 'b'}, {KEY_Q, InputEvent::kCtrl, 0}, {KEY_ENTER, 0, 0}};
    ASSERT_EQ(input.frameTypedCount, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(input.frameTyped[i].key, expected[i].key) << i;
        EXPECT_EQ(input.frameTyped[i].modifiers, expected[i].modifiers) << i;
        EXPECT_EQ(input.frameTyped[i].byte, expected[i].byte) << i;
    }
    pumpInput(input);
    EXPECT_EQ(input.frameTypedCount, 0);
}

TEST_F(InputDevicesTest, AFrameKeepsAtMostItsTypedBufferAndDropsTheRest) {
    for (int i = 0; i < kTypedBufferSize + 5; ++i) {
        SDL_Event text = {};
        text.type = SDL_TEXTINPUT;
        text.text.text[0] = char('a' + i % 26);
        ASSERT_EQ(SDL_PushEvent(&text), 1);
    }
    pumpInput(input);
    ASSERT_EQ(input.frameTypedCount, kTypedBufferSize);
    EXPECT_EQ(input.frameTyped[kTypedBufferSize - 1].byte, char('a' + (kTypedBufferSize - 1) % 26));
}

TEST_F(InputDevicesTest, PressAndReleaseInOneFrameLeavesTheKeyUp) {
    pushKey(true, SDL_SCANCODE_F);
    pushKey(false, SDL_SCANCODE_F);
    pumpInput(input);
    EXPECT_EQ(input.keyState[KEY_F], 0);
}

TEST_F(InputDevicesTest, APressIsLatchedForOnePollEvenWhenReleasedInTheSameFrame) {
    pushKey(true, SDL_SCANCODE_G);
    pushKey(false, SDL_SCANCODE_G);
    pushButton(true, SDL_BUTTON_LEFT);
    pushButton(false, SDL_BUTTON_LEFT);
    pumpInput(input);
    EXPECT_EQ(input.keyState[0x22], 0) << "the key is up at the poll";
    EXPECT_EQ(input.keyPressed[0x22], 1) << "but its press is kept";
    EXPECT_EQ(input.mouseButtonsPressed, 1);
    EXPECT_EQ(input.keyPressed[KEY_W], 0);
    pumpInput(input);
    EXPECT_EQ(input.keyPressed[0x22], 0) << "for one poll only";
    EXPECT_EQ(input.mouseButtonsPressed, 0);

    // A held key's repeats are no new presses.
    pushKey(true, SDL_SCANCODE_G);
    pumpInput(input);
    EXPECT_EQ(input.keyPressed[0x22], 1);
    pushKey(true, SDL_SCANCODE_G);
    pushKey(true, SDL_SCANCODE_G);
    pumpInput(input);
    EXPECT_EQ(input.keyPressed[0x22], 0);
    EXPECT_EQ(input.keyState[0x22], 0x80);
    pushKey(false, SDL_SCANCODE_G);
    pumpInput(input);
    EXPECT_EQ(input.keyPressed[0x22], 0);
}

TEST_F(InputDevicesTest, ButtonBitsFollowTheLastEventOfTheFrame) {
    pushButton(true, SDL_BUTTON_LEFT);
    pushButton(false, SDL_BUTTON_LEFT);
    pumpInput(input);
    EXPECT_EQ(mouseButtonDown(input, 1), 0u) << "pressed and released in one frame";

    pushButton(true, SDL_BUTTON_LEFT);
    pushButton(true, SDL_BUTTON_RIGHT);
    pushButton(true, SDL_BUTTON_MIDDLE);  // no bit of its own
    pumpInput(input);
    EXPECT_EQ(mouseButtonDown(input, 1), 1u);
    EXPECT_EQ(mouseButtonDown(input, 2), 2u);
    EXPECT_EQ(input.mouseButtons, 3);
    EXPECT_EQ(mouseButtonDown(input, 0x103), 3u) << "only the low 8 bits of the mask count";

    // No event: the bits stay.
    pumpInput(input);
    EXPECT_EQ(input.mouseButtons, 3);

    pushButton(false, SDL_BUTTON_RIGHT);
    pushButton(false, SDL_BUTTON_MIDDLE);
    pumpInput(input);
    EXPECT_EQ(input.mouseButtons, 1);
}

TEST_F(InputDevicesTest, AFrameKeepsAtMostSixteenButtonEvents) {
    for (int i = 0; i < 8; ++i) {
        pushButton(true, SDL_BUTTON_RIGHT);
        pushButton(false, SDL_BUTTON_RIGHT);
    }
    pushButton(true, SDL_BUTTON_RIGHT);  // the 17th is lost
    pumpInput(input);
    EXPECT_EQ(mouseButtonDown(input, 2), 0u);
    pushButton(true, SDL_BUTTON_RIGHT);
    pumpInput(input);
    EXPECT_EQ(mouseButtonDown(input, 2), 2u);
}

TEST_F(InputDevicesTest, MotionMakesThePollReadTheCursor) {
    window.warpCursor(-100, 40);  // a real motion, through SDL's own mouse state
    pumpInput(input);
    EXPECT_EQ(input.cursorX, 220);
    EXPECT_EQ(input.cursorY, 280);
    EXPECT_EQ(mouseDeltaX(input), -100);
    EXPECT_EQ(mouseDeltaY(input), 40);

    // A motion event without real motion reads the same position again.
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 5;
    e.motion.y = 5;
    SDL_PushEvent(&e);
    SDL_PushEvent(&e);
    pumpInput(input);
    EXPECT_EQ(input.cursorX, 220);
    EXPECT_EQ(input.cursorY, 280);
}

TEST_F(InputDevicesTest, RecentreTargetAndItsBounds) {
    const struct {
        int dx, dy;
        int16_t x, y;
    } cases[] = {
        {0, 0, 320, 240},
        {320, 240, 640, 480},  // right and bottom edges are inside
        {-320, -240, 0, 0},    // left and top edges too
        {321, 0, -1, -1},      // one beyond the right edge
        {0, 241, -1, -1},
        {-321, 0, -1, -1},
        {0, -241, -1, -1},
        {-32768, -32768, -1, -1},
        {0x10000 + 10, 0x10000 - 10, 330, 230},  // offsets are 16-bit
    };
    for (const auto& c : cases) {
        setRecentre(input, c.dx, c.dy);
        EXPECT_EQ(input.recentreX, c.x) << c.dx << ", " << c.dy;
        EXPECT_EQ(input.recentreY, c.y) << c.dx << ", " << c.dy;
    }
}

TEST_F(InputDevicesTest, DeltasAreSixteenBitOffsetsFromTheCentre) {
    input.cursorX = 0;
    input.cursorY = 479;
    EXPECT_EQ(mouseDeltaX(input), -320);
    EXPECT_EQ(mouseDeltaY(input), 239);
    input.cursorX = -32768;
    EXPECT_EQ(mouseDeltaX(input), int16_t(-32768 - 320));  // wraps like the 16-bit value it is
}

TEST(InputDevicesSetupTest, SetupNeedsTheWindow) {
    GlWindow window;  // not made
    InputState input;
    EXPECT_EQ(setupLL(input, window), 1);
    EXPECT_FALSE(input.ready);
    EXPECT_EQ(input.window, nullptr);
}

}  // namespace
