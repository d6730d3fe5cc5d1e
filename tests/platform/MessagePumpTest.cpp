// MessagePump: draining, the quit result, recentring, the cursor counter,
// the clock, the close box and a look at queued keys. Each test makes the
// window through SDL's offscreen driver and pushes its events into SDL's
// queue.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "input/InputDevices.h"
#include "input/InputPump.h"
#include "platform/GlWindow.h"
#include "platform/MessagePump.h"
#include "platform/PlatformEvents.h"
#include "platform/QuitRequest.h"

namespace {

class MessagePumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setHeadless(true);
        ASSERT_EQ(window.create("Kelvane", 22, 0, 0, 640, 480), 0);
        ASSERT_EQ(setupLL(input, window), 0);
        while (pumpInput(input) != 0) {}
        pumpInput(input);  // the window's own start-up events are gone
    }
    void TearDown() override { window.destroy(); }

    static void pushKey(Uint32 type, SDL_Scancode code) {
        SDL_Event e = {};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void pushQuit() {
        SDL_Event e = {};
        e.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static int pendingEvents() {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    static void realCursor(int& x, int& y) { SDL_GetMouseState(&x, &y); }

    GlWindow window;
    InputState input;  // what the input layer keeps of the pumped events
};

// What the platform's pump reports, in the order it reported it.
class RecordedEvents final : public PlatformEvents {
public:
    void inputEvent(const InputEvent& event) override {
        seen.push_back(std::string(event.kind == InputEvent::KeyDown      ? "key down "
                                   : event.kind == InputEvent::KeyUp      ? "key up "
                                   : event.kind == InputEvent::ButtonDown ? "button down "
                                   : event.kind == InputEvent::ButtonUp   ? "button up "
                                   : event.kind == InputEvent::Text       ? "text "
                                                                          : "motion ") +
                       std::to_string(event.kind == InputEvent::Text ? 0 : event.key + event.button));
    }
    void windowResized(int width, int height) override {
        seen.push_back("resized " + std::to_string(width) + "x" + std::to_string(height));
    }
    std::vector<std::string> seen;
};

// The platform layer only reports: each event once, translated, in queue
// order, the resize after the size is recorded; a quit is its result, and
// events SDL has that nobody takes are not reported.
TEST_F(MessagePumpTest, ThePumpReportsEachEventInOrderThroughItsInterface) {
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_W);
    SDL_Event button = {};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    button.button.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&button), 1);
    SDL_Event resize = {};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    resize.window.data1 = 700;
    resize.window.data2 = 500;
    ASSERT_EQ(SDL_PushEvent(&resize), 1);
    SDL_Event middle = button;
    middle.button.button = SDL_BUTTON_MIDDLE;  // no use to anyone: not reported
    ASSERT_EQ(SDL_PushEvent(&middle), 1);
    pushKey(SDL_KEYUP, SDL_SCANCODE_W);
    pushQuit();
    RecordedEvents events;
    EXPECT_EQ(pumpMessages(window, events), 2);
    const std::vector<std::string> expected = {"key down " + std::to_string(KEY_W), "button down 2", "resized 700x500",
                                               "key up " + std::to_string(KEY_W)};
    EXPECT_EQ(events.seen, expected);
    EXPECT_EQ(window.width(), 700);
    EXPECT_EQ(window.height(), 500);
    EXPECT_EQ(input.keyState[KEY_W], 0) << "the input layer heard nothing of it";
    RecordedEvents none;
    EXPECT_EQ(pumpMessages(window, none), 0);
    EXPECT_TRUE(none.seen.empty());
}

TEST_F(MessagePumpTest, OneCallDrainsEveryPendingEvent) {
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_W);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_UP);
    pushKey(SDL_KEYUP, SDL_SCANCODE_A);
    ASSERT_EQ(pendingEvents(), 4);
    EXPECT_EQ(pumpInput(input), 0);
    EXPECT_EQ(pendingEvents(), 0);
    EXPECT_EQ(input.keyState[KEY_W], 0x80);
    EXPECT_EQ(input.keyState[KEY_UP], 0x80);
    EXPECT_EQ(input.keyState[KEY_A], 0);
}

TEST_F(MessagePumpTest, QuitAmongOtherEventsGivesTwoAndTheRestIsHandled) {
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_W);
    pushQuit();
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_S);
    EXPECT_EQ(pumpInput(input), 2);
    EXPECT_EQ(pendingEvents(), 0);
    EXPECT_EQ(input.keyState[KEY_W], 0x80);
    EXPECT_EQ(input.keyState[KEY_S], 0x80);
    // The quit was taken: the next call keeps running.
    EXPECT_EQ(pumpInput(input), 0);
}

TEST_F(MessagePumpTest, RecentringBringsTheMovedCursorBack) {
    setRecentre(input, 0, 0);
    ASSERT_EQ(input.recentreX, 320);
    ASSERT_EQ(input.recentreY, 240);

    window.warpCursor(100, -50);
    int x = 0, y = 0;
    realCursor(x, y);
    ASSERT_EQ(x, 420);
    ASSERT_EQ(y, 190);

    // This frame measures the motion, then the cursor goes back.
    EXPECT_EQ(pumpInput(input), 0);
    EXPECT_EQ(mouseDeltaX(input), 100);
    EXPECT_EQ(mouseDeltaY(input), -50);
    realCursor(x, y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);

    // The next frame sees the cursor on the target and leaves it alone.
    EXPECT_EQ(pumpInput(input), 0);
    EXPECT_EQ(mouseDeltaX(input), 0);
    EXPECT_EQ(mouseDeltaY(input), 0);
    EXPECT_EQ(pendingEvents(), 0);
}

TEST_F(MessagePumpTest, WithoutMotionTheTargetIsTheCursor) {
    window.warpCursor(-200, 100);
    pumpInput(input);
    setRecentre(input, 10, 20);
    EXPECT_EQ(pumpInput(input), 0);
    EXPECT_EQ(input.cursorX, 330);
    EXPECT_EQ(input.cursorY, 260);
    int x = 0, y = 0;
    realCursor(x, y);
    EXPECT_EQ(x, 120);  // not touched: no motion was seen
    EXPECT_EQ(y, 340);
}

TEST_F(MessagePumpTest, RecentringOffNeverMovesTheCursor) {
    setRecentre(input, -32768, -32768);
    window.warpCursor(100, 100);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pumpInput(input), 0);
    int x = 0, y = 0;
    realCursor(x, y);
    EXPECT_EQ(x, 420);
    EXPECT_EQ(y, 340);
    EXPECT_EQ(input.cursorX, 420);
    EXPECT_EQ(input.cursorY, 340);
}

TEST_F(MessagePumpTest, WarpTakesSixteenBitOffsets) {
    // 0x10000 + 5 is 5 as a signed 16-bit value, 0xFFFF is -1.
    window.warpCursor(0x10005, 0xFFFF);
    int x = 0, y = 0;
    realCursor(x, y);
    EXPECT_EQ(x, 325);
    EXPECT_EQ(y, 239);
}

TEST_F(MessagePumpTest, CursorDisplayCounter) {
    ASSERT_EQ(window.cursorDisplayCount(), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    window.showCursor(false);
    EXPECT_EQ(window.cursorDisplayCount(), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    window.showCursor(false);
    window.showCursor(true);
    EXPECT_EQ(window.cursorDisplayCount(), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "two hides need two shows";
    window.showCursor(true);
    EXPECT_EQ(window.cursorDisplayCount(), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    window.showCursor(true);
    EXPECT_EQ(window.cursorDisplayCount(), 1);
    window.showCursor(false);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "still at 0";
}

TEST_F(MessagePumpTest, ClockCountsMilliseconds) {
    const uint32_t before = timeGetTime();
    SDL_Delay(30);
    const uint32_t elapsed = timeGetTime() - before;  // unsigned, as the loop forms it
    EXPECT_GE(elapsed, 30u);
    EXPECT_LT(elapsed, 60000u);
}

// A new window size is kept for the frame loop; mouse look's recentring
// point follows the centre, and stays off when it was off.
TEST_F(MessagePumpTest, ResizeKeepsTheSizeAndMovesTheRecentringPoint) {
    const struct {
        int width, height;
        bool recentring;
        int targetX, targetY;
    } cases[] = {
        {960, 600, true, 480, 300},
        {801, 401, true, 400, 200},
        {1024, 768, false, -1, -1},
        {0, 300, false, -1, -1},  // a size of nothing is ignored
    };
    for (const auto& c : cases) {
        const int oldWidth = window.width(), oldHeight = window.height();
        setRecentre(input, c.recentring ? 0 : -32768, c.recentring ? 0 : -32768);
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        e.window.data1 = c.width;
        e.window.data2 = c.height;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        EXPECT_EQ(pumpInput(input), 0);
        if (c.width > 0) {
            EXPECT_EQ(window.width(), c.width);
            EXPECT_EQ(window.height(), c.height);
        } else {
            EXPECT_EQ(window.width(), oldWidth);
            EXPECT_EQ(window.height(), oldHeight);
        }
        EXPECT_EQ(input.recentreX, c.targetX) << c.width;
        EXPECT_EQ(input.recentreY, c.targetY) << c.width;
    }
}

// A close, posted by the quit keys or from the close box, is reported as a
// quit and nothing more: the process goes on, its window still there, for
// the application to tear down in order. In a child, so that a pump that
// ended the process fails the test instead of ending it.
TEST(MessagePumpCloseTest, ACloseIsReportedAsAQuitAndTheProcessGoesOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool posted : {true, false}) {
        EXPECT_EXIT(
            {
                GlWindow window;
                window.setHeadless(true);
                if (window.create("Kelvane", 22, 0, 0, 640, 480) != 0) std::_Exit(3);
                InputState input;
                if (setupLL(input, window) != 0) std::_Exit(5);
                while (pumpInput(input) != 0) {}
                if (posted) {
                    window.postClose();
                } else {
                    SDL_Event e = {};
                    e.type = SDL_WINDOWEVENT;
                    e.window.event = SDL_WINDOWEVENT_CLOSE;
                    e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
                    SDL_PushEvent(&e);
                }
                const int first = pumpInput(input);
                const bool windowKept = window.exists();
                const int second = pumpInput(input);
                std::_Exit(first == 2 && windowKept && second == 0 ? 7 : 4);
            },
            ::testing::ExitedWithCode(7), "")
            << (posted ? "posted close" : "close box");
    }
}

}  // namespace

// The quit poller looks without taking: a quit request or a close of the
// window sets the quit flag and stays queued for the next pump.
TEST_F(MessagePumpTest, QuitPollerSetsTheFlagForAQuitOrACloseAndLeavesTheQueue) {
    struct Case {
        const char* what;
        Uint32 type;
        Uint8 windowEvent;
        bool quits;
    };
    const Case cases[] = {
        {"quit request", SDL_QUIT, 0, true},
        {"window close", SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE, true},
        {"window exposed", SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED, false},
        {"key", SDL_KEYDOWN, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearQuitRequest();
        SDL_Event e = {};
        e.type = c.type;
        if (c.type == SDL_WINDOWEVENT) {
            e.window.event = c.windowEvent;
            e.window.windowID = 0;  // no window of ours
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        const int queued = pendingEvents();
        pollQuitEvents();
        EXPECT_EQ(quitFlagSet(), c.quits);
        EXPECT_EQ(pendingEvents(), queued);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // A set flag makes the next pump report the quit.
    requestQuit();
    EXPECT_EQ(pumpInput(input), 2);
    clearQuitRequest();
    EXPECT_EQ(pumpInput(input), 0);
}

// Key events waiting in the queue are seen in order, translated, and left
// for the pump; other events are not among them.
TEST_F(MessagePumpTest, QueuedKeysArePeekedInOrderAndLeftForThePump) {
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_SLASH);
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "/");
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    pushQuit();
    pushKey(SDL_KEYUP, SDL_SCANCODE_SLASH);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    const int queued = pendingEvents();
    InputEvent seen[8];
    ASSERT_EQ(peekQueuedKeys(seen, 8), 4);
    EXPECT_EQ(seen[0].kind, InputEvent::KeyDown);
    EXPECT_EQ(seen[1].kind, InputEvent::Text);
    EXPECT_STREQ(seen[1].text, "/");
    EXPECT_EQ(seen[2].kind, InputEvent::KeyUp);
    EXPECT_EQ(seen[3].kind, InputEvent::KeyDown);
    EXPECT_EQ(seen[3].key, KEY_ESCAPE);
    EXPECT_EQ(peekQueuedKeys(seen, 2), 2) << "no more than asked for";
    EXPECT_EQ(pendingEvents(), queued);
    EXPECT_EQ(pumpInput(input), 2);
    EXPECT_EQ(peekQueuedKeys(seen, 8), 0);
}
