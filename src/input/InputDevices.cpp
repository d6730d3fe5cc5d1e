// InputDevices: the key table in classic PC scan codes, the two mouse button
// bits and the cursor position, refreshed once per frame from the events the
// platform layer has translated.
//
// Keys are tracked from the key events the pump hands over rather than from
// the system's own keyboard state, so a key event pushed into the queue
// counts like one from the keyboard (the tests rely on that).
#include "input/InputDevices.h"

#include <cstring>

#include "input/InputEvents.h"
#include "platform/GlWindow.h"
#include "platform/MessagePump.h"

InputState inputState;

namespace {

// The cursor in window client pixels, read from the system rather than from
// an event, as the motion events only signal that it moved.
void readCursor() {
    int x = 0, y = 0;
    readCursorPosition(x, y);
    inputState.cursorX = int16_t(x);
    inputState.cursorY = int16_t(y);
}

}  // namespace

void resetInputState() { inputState = InputState(); }

namespace {

void addTyped(const TypedKey& typed) {
    if (inputState.typedCount < kTypedBufferSize) inputState.typed[inputState.typedCount++] = typed;
}

void addKeyEvent(unsigned char key, bool down) {
    if (inputState.keyEventCount < kKeyEventBufferSize) inputState.keyEvents[inputState.keyEventCount++] = {key, down};
}

}  // namespace

void handleInputEvent(const InputEvent& event) {
    switch (event.kind) {
    case InputEvent::KeyDown:
    case InputEvent::KeyUp:
        if (!event.key) break;
        // A press of a key already down is the keyboard's repeat: no new press.
        if (event.kind == InputEvent::KeyDown && !inputState.keysDown[event.key]) inputState.keysPressed[event.key] = 1;
        // Only real changes are queued: no repeats, no release of a key never seen down.
        if ((event.kind == InputEvent::KeyDown) != (inputState.keysDown[event.key] != 0))
            addKeyEvent(event.key, event.kind == InputEvent::KeyDown);
        inputState.keysDown[event.key] = event.kind == InputEvent::KeyDown ? 0x80 : 0;
        if (event.kind == InputEvent::KeyDown) addTyped({event.key, event.modifiers, 0});
        break;
    case InputEvent::Text:
        for (const char* c = event.text; c < event.text + InputEvent::kTextBytes && *c; ++c) addTyped({0, 0, *c});
        break;
    case InputEvent::MouseMoved: inputState.mouseMoved = true; break;
    case InputEvent::ButtonDown:
    case InputEvent::ButtonUp:
        if (event.button && inputState.buttonEventCount < kMouseBufferSize)
            inputState.buttonEvents[inputState.buttonEventCount++] = {event.button,
                                                                      event.kind == InputEvent::ButtonDown};
        break;
    }
}

// Needs the window: the system gives keyboard and mouse only to a window.
int setupLL() {
    inputState.ready = false;
    if (!platformState.window) return 1;
    std::memset(inputState.keysDown, 0, sizeof inputState.keysDown);
    std::memset(inputState.keyState, 0, sizeof inputState.keyState);
    std::memset(inputState.keysPressed, 0, sizeof inputState.keysPressed);
    std::memset(inputState.keyPressed, 0, sizeof inputState.keyPressed);
    inputState.buttonEventCount = 0;
    inputState.mouseMoved = false;
    inputState.typedCount = 0;
    inputState.frameTypedCount = 0;
    inputState.keyEventCount = 0;
    inputState.frameKeyEventCount = 0;
    inputState.recentreX = -1;
    inputState.recentreY = -1;
    readCursor();
    inputState.mouseButtons = 0;
    inputState.ready = true;
    return 0;
}

void releaseInput() {
    inputState.ready = false;
    inputState.buttonEventCount = 0;
    inputState.typedCount = 0;
    inputState.frameTypedCount = 0;
    inputState.keyEventCount = 0;
    inputState.frameKeyEventCount = 0;
    inputState.mouseMoved = false;
}

void pollInput() {
    if (!inputState.ready) return;
    std::memcpy(inputState.keyState, inputState.keysDown, sizeof inputState.keyState);
    std::memcpy(inputState.keyPressed, inputState.keysPressed, sizeof inputState.keyPressed);
    std::memset(inputState.keysPressed, 0, sizeof inputState.keysPressed);
    if (inputState.recentreX != -1) {
        inputState.cursorX = inputState.recentreX;
        inputState.cursorY = inputState.recentreY;
    }
    if (inputState.mouseMoved) readCursor();
    inputState.mouseButtonsPressed = 0;
    for (int i = 0; i < inputState.buttonEventCount; ++i) {
        if (inputState.buttonEvents[i].down) {
            inputState.mouseButtons |= inputState.buttonEvents[i].bit;
            inputState.mouseButtonsPressed |= inputState.buttonEvents[i].bit;
        } else {
            inputState.mouseButtons &= uint8_t(~inputState.buttonEvents[i].bit);
        }
    }
    inputState.buttonEventCount = 0;
    inputState.mouseMoved = false;
    std::memcpy(inputState.frameTyped, inputState.typed, sizeof inputState.frameTyped);
    inputState.frameTypedCount = inputState.typedCount;
    inputState.typedCount = 0;
    std::memcpy(inputState.frameKeyEvents, inputState.keyEvents, sizeof inputState.frameKeyEvents);
    inputState.frameKeyEventCount = inputState.keyEventCount;
    inputState.keyEventCount = 0;
}

int keyTaps(unsigned char key, bool& latched) {
    bool seen = false;
    int taps = 0;
    for (int i = 0; i < inputState.frameKeyEventCount; ++i) {
        const KeyTransition& event = inputState.frameKeyEvents[i];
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
    const bool down = (inputState.keyState[key] & 0x80) != 0;
    if (down) {
        latched = true;
    } else if (latched || inputState.keyPressed[key]) {
        ++taps;
        latched = false;
    }
    return taps;
}

unsigned mouseButtonDown(unsigned mask) { return inputState.mouseButtons & (mask & 0xFFu); }

int16_t mouseDeltaX() { return int16_t(inputState.cursorX - (platformState.windowWidth >> 1)); }
int16_t mouseDeltaY() { return int16_t(inputState.cursorY - (platformState.windowHeight >> 1)); }

// Target = window centre + offset; outside the client area (edges included
// as inside) switches recentring off.
void setRecentre(int dx, int dy) {
    const int x = int(int16_t(dx)) + (platformState.windowWidth >> 1);
    const int y = int(int16_t(dy)) + (platformState.windowHeight >> 1);
    if (x < 0 || x > platformState.windowWidth || y < 0 || y > platformState.windowHeight) {
        inputState.recentreX = -1;
        inputState.recentreY = -1;
        return;
    }
    inputState.recentreX = int16_t(x);
    inputState.recentreY = int16_t(y);
}
