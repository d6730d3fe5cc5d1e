// InputDevices: the key table in classic PC scan codes, the two mouse button
// bits and the cursor position, refreshed once per frame from the events the
// platform layer has translated.
//
// Keys are tracked from the key events the pump hands over rather than from
// the system's own keyboard state, so a key event pushed into the queue
// counts like one from the keyboard (the tests rely on that).
#include "input/InputDevices.h"

#include <cstring>

#include "platform/GlWindow.h"

namespace {

// The cursor in window client pixels, read from the system rather than from
// an event, as the motion events only signal that it moved.
void readCursor(InputState& input) {
    if (!input.window) return;
    int x = 0, y = 0;
    input.window->readCursorPosition(x, y);
    input.cursorX = int16_t(x);
    input.cursorY = int16_t(y);
}

void addTyped(InputState& input, const TypedKey& typed) {
    if (input.typedCount < kTypedBufferSize) input.typed[input.typedCount++] = typed;
}

void addKeyEvent(InputState& input, unsigned char key, bool down) {
    if (input.keyEventCount < kKeyEventBufferSize) input.keyEvents[input.keyEventCount++] = {key, down};
}

}  // namespace

void handleInputEvent(InputState& input, const InputEvent& event) {
    switch (event.kind) {
    case InputEvent::KeyDown:
    case InputEvent::KeyUp:
        if (!event.key) break;
        // A press of a key already down is the keyboard's repeat: no new press.
        if (event.kind == InputEvent::KeyDown && !input.keysDown[event.key]) input.keysPressed[event.key] = 1;
        // Only real changes are queued: no repeats, no release of a key never seen down.
        if ((event.kind == InputEvent::KeyDown) != (input.keysDown[event.key] != 0))
            addKeyEvent(input, event.key, event.kind == InputEvent::KeyDown);
        input.keysDown[event.key] = event.kind == InputEvent::KeyDown ? 0x80 : 0;
        if (event.kind == InputEvent::KeyDown) addTyped(input, {event.key, event.modifiers, 0});
        break;
    case InputEvent::Text:
        for (const char* c = event.text; c < event.text + InputEvent::kTextBytes && *c; ++c)
            addTyped(input, {0, 0, *c});
        break;
    case InputEvent::MouseMoved: input.mouseMoved = true; break;
    case InputEvent::ButtonDown:
    case InputEvent::ButtonUp:
        if (event.button && input.buttonEventCount < kMouseBufferSize)
            input.buttonEvents[input.buttonEventCount++] = {event.button, event.kind == InputEvent::ButtonDown};
        break;
    }
}

// Needs the window: the system gives keyboard and mouse only to a window.
int setupLL(InputState& input, GlWindow& window) {
    input.ready = false;
    if (!window.exists()) return 1;
    input.window = &window;
    std::memset(input.keysDown, 0, sizeof input.keysDown);
    std::memset(input.keyState, 0, sizeof input.keyState);
    std::memset(input.keysPressed, 0, sizeof input.keysPressed);
    std::memset(input.keyPressed, 0, sizeof input.keyPressed);
    input.buttonEventCount = 0;
    input.mouseMoved = false;
    input.typedCount = 0;
    input.frameTypedCount = 0;
    input.keyEventCount = 0;
    input.frameKeyEventCount = 0;
    input.recentreX = -1;
    input.recentreY = -1;
    readCursor(input);
    input.mouseButtons = 0;
    input.ready = true;
    return 0;
}

void releaseInput(InputState& input) {
    input.ready = false;
    input.buttonEventCount = 0;
    input.typedCount = 0;
    input.frameTypedCount = 0;
    input.keyEventCount = 0;
    input.frameKeyEventCount = 0;
    input.mouseMoved = false;
}

void pollInput(InputState& input) {
    if (!input.ready) return;
    std::memcpy(input.keyState, input.keysDown, sizeof input.keyState);
    std::memcpy(input.keyPressed, input.keysPressed, sizeof input.keyPressed);
    std::memset(input.keysPressed, 0, sizeof input.keysPressed);
    if (input.recentreX != -1) {
        input.cursorX = input.recentreX;
        input.cursorY = input.recentreY;
    }
    if (input.mouseMoved) readCursor(input);
    input.mouseButtonsPressed = 0;
    for (int i = 0; i < input.buttonEventCount; ++i) {
        if (input.buttonEvents[i].down) {
            input.mouseButtons |= input.buttonEvents[i].bit;
            input.mouseButtonsPressed |= input.buttonEvents[i].bit;
        } else {
            input.mouseButtons &= uint8_t(~input.buttonEvents[i].bit);
        }
    }
    input.buttonEventCount = 0;
    input.mouseMoved = false;
    std::memcpy(input.frameTyped, input.typed, sizeof input.frameTyped);
    input.frameTypedCount = input.typedCount;
    input.typedCount = 0;
    std::memcpy(input.frameKeyEvents, input.keyEvents, sizeof input.frameKeyEvents);
    input.frameKeyEventCount = input.keyEventCount;
    input.keyEventCount = 0;
}

int keyTaps(const InputState& input, unsigned char key, bool& latched) {
    bool seen = false;
    int taps = 0;
    for (int i = 0; i < input.frameKeyEventCount; ++i) {
        const KeyTransition& event = input.frameKeyEvents[i];
        if (event.key != key) continue;
        seen = true;
        if (event.down) {
            latched = true;
        } else if (latched) {
            ++taps;
            latched = false;
        }
    }
    if (seen) return taps;
    // Without a change in the queue (it was full, or the snapshot was set
    // directly), the key table and the press latch say whether a tap ended.
    const bool down = (input.keyState[key] & 0x80) != 0;
    if (down) {
        latched = true;
    } else if (latched || input.keyPressed[key]) {
        ++taps;
        latched = false;
    }
    return taps;
}

unsigned mouseButtonDown(const InputState& input, unsigned mask) { return input.mouseButtons & (mask & 0xFFu); }

namespace {
int windowWidth(const InputState& input) { return input.window ? input.window->width() : 0; }
int windowHeight(const InputState& input) { return input.window ? input.window->height() : 0; }
}  // namespace

int16_t mouseDeltaX(const InputState& input) { return int16_t(input.cursorX - (windowWidth(input) >> 1)); }
int16_t mouseDeltaY(const InputState& input) { return int16_t(input.cursorY - (windowHeight(input) >> 1)); }

// Target = window centre + offset; outside the client area (edges included
// as inside) switches recentring off.
void setRecentre(InputState& input, int dx, int dy) {
    const int width = windowWidth(input), height = windowHeight(input);
    const int x = int(int16_t(dx)) + (width >> 1);
    const int y = int(int16_t(dy)) + (height >> 1);
    if (x < 0 || x > width || y < 0 || y > height) {
        input.recentreX = -1;
        input.recentreY = -1;
        return;
    }
    input.recentreX = int16_t(x);
    input.recentreY = int16_t(y);
}
