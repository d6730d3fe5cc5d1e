// Controls: held keys move and turn the camera at their fixed rates, the
// mouse turns it through a decaying momentum under mouse look, and the
// toggles flip once per press, on release, every tap counted even when
// several fall between two frames. The input snapshot is set
// directly, as the pump would leave it; no window is involved.
#include "input/Controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "camera/Camera.h"
#include "input/DisplayFlags.h"
#include "input/InputDevices.h"
#include "platform/GlWindow.h"
#include "platform/MessagePump.h"

namespace {

class ControlsTest : public testing::Test {
protected:
    void SetUp() override {
        resetAll();
        window.resized(640, 480);
        clearInput();
    }

    void TearDown() override {
        // SDL's cursor is shown again before the counter goes back to zero,
        // so the next test finds the two in step.
        while (window.cursorDisplayCount() < 0) window.showCursor(true);
        while (window.cursorDisplayCount() > 0) window.showCursor(false);
        resetAll();
    }

    void resetAll() {
        input = InputState();
        input.window = &window;
        controls = Controls();
        flags = DisplayFlags();
    }

    // Nothing pressed, the cursor on the window centre (no mouse motion) and
    // recentring off.
    void clearInput() {
        std::memset(input.keyState, 0, sizeof(input.keyState));
        input.mouseButtons = 0;
        input.cursorX = 320;
        input.cursorY = 240;
        input.recentreX = input.recentreY = -1;
    }

    void press(unsigned char key) { input.keyState[key] = 0x80; }
    void release(unsigned char key) { input.keyState[key] = 0; }

    // One frame of the main loop's controls step; its key changes are taken
    // once, as the frame loop does.
    void frame(float seconds) {
        controls.apply(seconds, camera_, flags, input);
        input.frameKeyEventCount = 0;
    }
    // Key changes as the pump hands them over, then the frame's poll: all
    // of them fall between two frames. {true, key} presses the key, {false,
    // key} releases it.
    void keyEventsThenPoll(std::initializer_list<std::pair<bool, unsigned char>> changes) {
        input.ready = true;
        for (const auto& change : changes) {
            InputEvent event;
            event.kind = change.first ? InputEvent::KeyDown : InputEvent::KeyUp;
            event.key = change.second;
            handleInputEvent(input, event);
        }
        pollInput(input);
    }
    void frames(int count, float seconds) {
        for (int i = 0; i < count; ++i) frame(seconds);
    }

    // The camera's final position after the frame, checked against the eye
    // that the frame's last update rebuilt.
    Vector3 position() const {
        const Vector3 p = camera_.position();
        EXPECT_EQ(p.x, camera_.eyePosition()[0]);
        EXPECT_EQ(p.y, camera_.eyePosition()[1]);
        EXPECT_EQ(p.z, camera_.eyePosition()[2]);
        return p;
    }
    float yaw() const { return camera_.angles().y; }
    float pitch() const { return camera_.angles().x; }

    Camera camera_;
    // The controls' own state and what they read and flip, as the
    // application owns them.
    GlWindow window;  // never made: its size and the cursor's counter count
    InputState input;
    Controls controls;
    DisplayFlags flags;
};

// Signed difference b - a of two yaw angles, brought into (-180, 180].
float yawChange(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

TEST_F(ControlsTest, HoldingWForOneSecondMovesHalfAUnitForwardAtAnyFrameRate) {
    for (int framesPerSecond : {1, 4, 10, 60, 1000}) {
        SCOPED_TRACE(testing::Message() << framesPerSecond << " frames per second");
        camera_ = Camera();
        press(KEY_W);
        frames(framesPerSecond, 1.0f / framesPerSecond);
        const Vector3 p = position();
        EXPECT_NEAR(p.x, 0, 1e-6);
        EXPECT_NEAR(p.y, 0, 1e-6);
        EXPECT_NEAR(p.z, -0.5f, 1e-4);
    }
}

TEST_F(ControlsTest, WAndSTogetherStayInPlace) {
    press(KEY_W);
    press(KEY_S);
    frames(30, 1.0f / 30);
    const Vector3 p = position();
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 0, 1e-6);
    EXPECT_NEAR(p.z, 0, 1e-6);
}

TEST_F(ControlsTest, EachMoveKeyStepsAlongItsCameraAxis) {
    struct Case {
        const char* name;
        unsigned char key;
        Vector3 step;  // after 0.2 s from the identity pose
    };
    const Case cases[] = {
        {"A left", KEY_A, {-0.1f, 0, 0}},    {"D right", KEY_D, {0.1f, 0, 0}}, {"S back", KEY_S, {0, 0, 0.1f}},
        {"W forward", KEY_W, {0, 0, -0.1f}}, {"C down", KEY_C, {0, -0.1f, 0}}, {"Space up", KEY_SPACE, {0, 0.1f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera_ = Camera();
        clearInput();
        press(c.key);
        frame(0.2f);
        const Vector3 p = position();
        EXPECT_NEAR(p.x, c.step.x, 1e-6);
        EXPECT_NEAR(p.y, c.step.y, 1e-6);
        EXPECT_NEAR(p.z, c.step.z, 1e-6);
        EXPECT_EQ(camera_.velocity().x, 0);
        EXPECT_EQ(camera_.velocity().z, 0);
    }
}

TEST_F(ControlsTest, MovesFollowTheCameraTurn) {
    const Vector3 yawed(0, 90, 0);
    camera_ = Camera(nullptr, &yawed);
    press(KEY_W);
    frame(1.0f);
    EXPECT_NEAR(position().x, -0.5f, 1e-6);
    EXPECT_NEAR(position().z, 0, 1e-4);
}

TEST_F(ControlsTest, MouseButtonsMoveOnlyUnderMouseLook) {
    struct Case {
        bool mouseLook;
        uint8_t buttons;
        float z;  // after one frame of 0.2 s
    };
    const Case cases[] = {
        {false, 1, 0}, {false, 2, 0}, {false, 3, 0}, {true, 1, -0.1f}, {true, 2, 0.1f}, {true, 3, 0}, {true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mouse look " << c.mouseLook << ", buttons " << int(c.buttons));
        camera_ = Camera();
        flags.mouseLook = c.mouseLook;
        input.mouseButtons = c.buttons;
        frame(0.2f);
        const Vector3 p = position();
        EXPECT_NEAR(p.z, c.z, 1e-6);
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
    }
}

TEST_F(ControlsTest, MouseMotionIsIgnoredWithoutMouseLook) {
    input.cursorX = 0;
    input.cursorY = 10;
    frames(5, 0.1f);
    EXPECT_EQ(yaw(), 0);
    EXPECT_EQ(pitch(), 0);
}

TEST_F(ControlsTest, OneMouseMotionTurnsSixteenTimesPixelsTimesSecondsInTotal) {
    struct Case {
        int dx, dy;     // pixels from the window centre, in one frame
        float seconds;  // that frame's time
    };
    const Case cases[] = {
        {10, 0, 0.05f}, {-100, 0, 0.02f}, {0, 5, 0.1f}, {0, -30, 0.01f}, {7, -3, 1.0f / 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "d " << c.dx << ", " << c.dy << " over " << c.seconds << " s");
        camera_ = Camera();
        controls = Controls();
        flags.mouseLook = true;
        input.cursorX = int16_t(320 + c.dx);
        input.cursorY = int16_t(240 + c.dy);
        frame(c.seconds);
        // Only a part shows in the motion's own frame: a fifth of four fifths.
        EXPECT_NEAR(yawChange(0, yaw()), -3.2f * c.dx * c.seconds, 1e-4);
        EXPECT_NEAR(pitch(), -3.2f * c.dy * c.seconds, 1e-4);

        input.cursorX = 320;
        input.cursorY = 240;
        frames(150, c.seconds);
        EXPECT_NEAR(yawChange(0, yaw()), -16.0f * c.dx * c.seconds, 1e-3);
        EXPECT_NEAR(pitch(), -16.0f * c.dy * c.seconds, 1e-3);
    }
}

TEST_F(ControlsTest, MouseTurnsTheViewTheWayItMoves) {
    flags.mouseLook = true;
    input.cursorX = 330;  // right
    input.cursorY = 250;  // down
    frame(0.1f);
    // The viewing direction is the pose's -Z column.
    EXPECT_GT(-camera_.data()[8], 0);  // towards +x: right
    EXPECT_LT(-camera_.data()[9], 0);  // towards -y: down
}

TEST_F(ControlsTest, ZeroSecondFrameMovesNothingButMomentumStillTurns) {
    flags.mouseLook = true;
    input.cursorX = 320 + 50;
    frame(0.1f);  // momentum -20 x 50 x 0.1 x 0.8 = -80, turned by -16
    const float yawAfterMotion = yaw();
    ASSERT_NEAR(yawChange(0, yawAfterMotion), -16, 1e-4);

    // A zero-length frame: the cursor offset and the held keys add nothing,
    // the momentum decays to -64 and turns by a fifth of that.
    input.cursorX = 320 + 200;
    press(KEY_W);
    press(KEY_LEFT);
    press(KEY_F);
    frame(0.0f);
    EXPECT_NEAR(yawChange(yawAfterMotion, yaw()), -12.8f, 1e-4);
    EXPECT_EQ(position().z, 0);
    EXPECT_EQ(pitch(), 0);

    release(KEY_W);
    release(KEY_LEFT);
    release(KEY_F);
    frame(0.0f);
    EXPECT_FALSE(flags.showFps);  // toggles flip in zero-length frames too
}

TEST_F(ControlsTest, MomentumFreezesWhileMouseLookIsOffAndResumesAfter) {
    flags.mouseLook = true;
    input.cursorX = 320 + 50;
    frame(0.1f);
    input.cursorX = 320;
    flags.mouseLook = false;
    const float frozenYaw = yaw();
    frames(10, 0.1f);
    EXPECT_EQ(yaw(), frozenYaw);

    flags.mouseLook = true;
    frame(0.1f);  // the kept -80 decays to -64 and turns by -12.8
    EXPECT_NEAR(yawChange(frozenYaw, yaw()), -12.8f, 1e-4);
}

TEST_F(ControlsTest, MouseLookFlipsOnceWhenMIsReleased) {
    const int visible = window.cursorDisplayCount();
    press(KEY_M);
    frames(3, 0.1f);
    EXPECT_FALSE(flags.mouseLook);
    EXPECT_EQ(window.cursorDisplayCount(), visible);
    EXPECT_EQ(input.recentreX, -1);

    release(KEY_M);
    frame(0.1f);
    EXPECT_TRUE(flags.mouseLook);
    EXPECT_EQ(window.cursorDisplayCount(), visible - 1);  // hidden
    EXPECT_EQ(input.recentreX, 320);                      // held at the window centre
    EXPECT_EQ(input.recentreY, 240);

    frames(3, 0.1f);  // no repeat while M stays up
    EXPECT_TRUE(flags.mouseLook);
    EXPECT_EQ(window.cursorDisplayCount(), visible - 1);

    press(KEY_M);
    frame(0.1f);
    EXPECT_TRUE(flags.mouseLook);
    release(KEY_M);
    frame(0.1f);
    EXPECT_FALSE(flags.mouseLook);
    EXPECT_EQ(window.cursorDisplayCount(), visible);  // shown again
    EXPECT_EQ(input.recentreX, -1);                   // recentring off
    EXPECT_EQ(input.recentreY, -1);
}

TEST_F(ControlsTest, DisplayTogglesFlipOnReleaseOnly) {
    struct Case {
        const char* name;
        unsigned char key;
        bool DisplayFlags::*flag;
    };
    const Case cases[] = {
        {"I camera info", KEY_I, &DisplayFlags::showCameraInfo},
        {"F frame rate", KEY_F, &DisplayFlags::showFps},
        {"B portal stencil", KEY_B, &DisplayFlags::portalStencil},
        {"F1 help", KEY_F1, &DisplayFlags::showHelp},
        {"H help", KEY_H, &DisplayFlags::showHelp},
        {"N names", KEY_N, &DisplayFlags::showNames},
        {"Z size mode", KEY_Z, &DisplayFlags::sizeMode},
        {"L size layout", KEY_L, &DisplayFlags::sizeLayout},
        {"F11 full screen", KEY_F11, &DisplayFlags::fullScreen},
        {"K disk usage", KEY_K, &DisplayFlags::diskUsage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flags = DisplayFlags();
        const bool initial = flags.*c.flag;
        press(c.key);
        frames(2, 0.1f);
        EXPECT_EQ(flags.*c.flag, initial);
        release(c.key);
        frame(0.1f);
        EXPECT_EQ(flags.*c.flag, !initial);
        frame(0.1f);
        EXPECT_EQ(flags.*c.flag, !initial);
        press(c.key);
        frame(0.1f);
        release(c.key);
        frame(0.1f);
        EXPECT_EQ(flags.*c.flag, initial);
        // No other toggle moved.
        EXPECT_FALSE(flags.mouseLook);
    }
}

// Taps shorter than a frame: each one flips its toggle, however many fell
// between two polls, and a press in one frame with its release in the next
// is one tap too.
TEST_F(ControlsTest, EveryTapWithinOneFrameFlipsItsToggle) {
    struct Case {
        const char* name;
        unsigned char key;
        bool DisplayFlags::*flag;
    };
    const Case cases[] = {
        {"M mouse look", KEY_M, &DisplayFlags::mouseLook}, {"I camera info", KEY_I, &DisplayFlags::showCameraInfo},
        {"F frame rate", KEY_F, &DisplayFlags::showFps},   {"B portal stencil", KEY_B, &DisplayFlags::portalStencil},
        {"F1 help", KEY_F1, &DisplayFlags::showHelp},      {"H help", KEY_H, &DisplayFlags::showHelp},
        {"N names", KEY_N, &DisplayFlags::showNames},      {"Z size mode", KEY_Z, &DisplayFlags::sizeMode},
    };
    const bool down = true, up = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flags = DisplayFlags();
        const bool initial = flags.*c.flag;
        keyEventsThenPoll({{down, c.key}, {up, c.key}});
        frame(0.016f);
        EXPECT_EQ(flags.*c.flag, !initial) << "one tap";
        keyEventsThenPoll({{down, c.key}, {up, c.key}, {down, c.key}, {up, c.key}});
        frame(0.016f);
        EXPECT_EQ(flags.*c.flag, !initial) << "two taps more";
        keyEventsThenPoll({{down, c.key}, {up, c.key}, {down, c.key}, {up, c.key}, {down, c.key}, {up, c.key}});
        frame(0.016f);
        EXPECT_EQ(flags.*c.flag, initial) << "three taps more";
        for (int i = 0; i < 3; ++i) {
            keyEventsThenPoll({});
            frame(0.016f);
        }
        EXPECT_EQ(flags.*c.flag, initial) << "nothing tapped";
        // Held from the last frame: its release and a whole tap after it.
        keyEventsThenPoll({{down, c.key}});
        frame(0.016f);
        EXPECT_EQ(flags.*c.flag, initial) << "held";
        keyEventsThenPoll({{up, c.key}, {down, c.key}, {up, c.key}});
        frame(0.016f);
        EXPECT_EQ(flags.*c.flag, initial) << "released, then tapped";
        keyEventsThenPoll({{down, c.key}, {up, c.key}, {down, c.key}});
        frame(0.016f);
        EXPECT_EQ(flags.*c.flag, !initial) << "tapped, then held";
        keyEventsThenPoll({{up, c.key}});
        frame(0.016f);
        EXPECT_EQ(flags.*c.flag, initial) << "released";
    }
    // Mouse look hid and showed the cursor once per flip: shown again.
    EXPECT_EQ(window.cursorDisplayCount(), 0);
    EXPECT_EQ(input.recentreX, -1);
}

// Taps of several toggles between two polls, interleaved as they came.
TEST_F(ControlsTest, InterleavedTapsOfSeveralTogglesAllCount) {
    const bool down = true, up = false;
    keyEventsThenPoll({{down, KEY_F},
                       {down, KEY_I},
                       {up, KEY_F},
                       {down, KEY_H},
                       {up, KEY_I},
                       {down, KEY_F},
                       {up, KEY_H},
                       {up, KEY_F},
                       {down, KEY_F1},
                       {up, KEY_F1},
                       {down, KEY_M},
                       {up, KEY_M},
                       {down, KEY_M}});
    frame(0.016f);
    EXPECT_TRUE(flags.showFps) << "F twice";
    EXPECT_FALSE(flags.showCameraInfo) << "I once";
    EXPECT_FALSE(flags.showHelp) << "H and F1 once each";
    EXPECT_TRUE(flags.mouseLook) << "M once, then held";
    EXPECT_TRUE(flags.portalStencil) << "B untouched";
    keyEventsThenPoll({{up, KEY_M}});
    frame(0.016f);
    EXPECT_FALSE(flags.mouseLook);
}

// Key repeats (presses of a key already down) are no taps.
TEST_F(ControlsTest, KeyRepeatsAreNoTaps) {
    const bool down = true, up = false;
    keyEventsThenPoll({{down, KEY_N}, {down, KEY_N}, {down, KEY_N}});
    frame(0.016f);
    keyEventsThenPoll({{down, KEY_N}, {up, KEY_N}});
    frame(0.016f);
    EXPECT_TRUE(flags.showNames);
    keyEventsThenPoll({{up, KEY_N}});  // a release of a key already up
    frame(0.016f);
    EXPECT_TRUE(flags.showNames);
}

TEST_F(ControlsTest, TogglesReleasedTogetherAllFlip) {
    for (unsigned char key : {KEY_I, KEY_F, KEY_B}) press(key);
    frame(0.1f);
    for (unsigned char key : {KEY_I, KEY_F, KEY_B}) release(key);
    frame(0.1f);
    EXPECT_FALSE(flags.showCameraInfo);
    EXPECT_FALSE(flags.showFps);
    EXPECT_FALSE(flags.portalStencil);
    EXPECT_FALSE(flags.mouseLook);
}

TEST_F(ControlsTest, NewTogglesAreOffAtStart) {
    const DisplayFlags start;
    EXPECT_FALSE(start.showHelp);
    EXPECT_FALSE(start.showNames);
    EXPECT_FALSE(start.sizeMode);
    EXPECT_FALSE(start.sizeLayout);
    EXPECT_FALSE(start.searchPrompt);
}

// While the search prompt is open, the keys typed into it neither move,
// turn nor toggle; a toggle key held when it opened does not flip when it
// is released; once closed the keys act again.
TEST_F(ControlsTest, KeysTypedIntoTheSearchPromptDoNothingElse) {
    const Vector3 start = position();
    const float startYaw = yaw();
    flags.searchPrompt = true;
    for (unsigned char key : {KEY_W, KEY_A, KEY_C, KEY_SPACE, KEY_LEFT, KEY_UP, KEY_I, KEY_N}) press(key);
    frames(3, 0.1f);
    for (unsigned char key : {KEY_I, KEY_N}) release(key);
    frame(0.1f);
    EXPECT_EQ(position().x, start.x);
    EXPECT_EQ(position().y, start.y);
    EXPECT_EQ(position().z, start.z);
    EXPECT_EQ(yaw(), startYaw);
    EXPECT_TRUE(flags.showCameraInfo);
    EXPECT_FALSE(flags.showNames);

    // A toggle pressed while open and released after the prompt closed
    // does not flip either: its press was typed.
    press(KEY_F);
    frame(0.1f);
    flags.searchPrompt = false;
    release(KEY_F);
    frame(0.1f);
    EXPECT_TRUE(flags.showFps);

    frame(0.5f);  // W and the others still held: moving again
    EXPECT_NE(position().z, start.z);

    // Taps within one frame typed into the prompt flip nothing either.
    flags.searchPrompt = true;
    keyEventsThenPoll({{true, KEY_B}, {false, KEY_B}});
    frame(0.1f);
    EXPECT_TRUE(flags.portalStencil);
}

TEST_F(ControlsTest, ArrowKeysTurnAtHalfATurnPerSecond) {
    struct Case {
        const char* name;
        unsigned char key;
        float pitch, yaw;    // after 0.1 s
        float viewX, viewY;  // signs of the viewing direction's x and y afterwards
    };
    // The arrows turn the view against their arrow: Left looks right, Up looks down.
    const Case cases[] = {
        {"Left", KEY_LEFT, 0, 342, 1, 0},
        {"Right", KEY_RIGHT, 0, 18, -1, 0},
        {"Down", KEY_DOWN, 18, 0, 0, 1},
        {"Up", KEY_UP, -18, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera_ = Camera();
        clearInput();
        press(c.key);
        frame(0.1f);
        EXPECT_NEAR(pitch(), c.pitch, 1e-4);
        EXPECT_NEAR(yaw(), c.yaw, 1e-4);
        // The frame's last update already shows the turn in the pose.
        const float viewX = -camera_.data()[8], viewY = -camera_.data()[9];
        EXPECT_NEAR(viewX, c.viewX * 0.309f, 1e-3);
        EXPECT_NEAR(viewY, c.viewY * 0.309f, 1e-3);
        EXPECT_EQ(position().z, 0);
    }
}

TEST_F(ControlsTest, HeldArrowsKeepPitchAndYawWithinTheirLimits) {
    struct Case {
        unsigned char key;
        float finalPitch;  // after ten seconds
    };
    const Case cases[] = {{KEY_UP, -90}, {KEY_DOWN, 90}, {KEY_LEFT, 0}, {KEY_RIGHT, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << int(c.key));
        camera_ = Camera();
        clearInput();
        press(c.key);
        for (int i = 0; i < 230; ++i) {
            frame(0.0437f);
            ASSERT_GE(pitch(), -90);
            ASSERT_LE(pitch(), 90);
            ASSERT_GE(yaw(), 0);
            ASSERT_LT(yaw(), 360);
        }
        EXPECT_EQ(pitch(), c.finalPitch);
    }
}

}  // namespace
