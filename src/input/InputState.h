// InputState: everything the input layer keeps: the per-frame snapshot the
// controls read and what the pump's events have said since the last poll.
// All zero when made (the application owns one; tests make their own).
#pragma once

#include <cstdint>

class GlWindow;

// Button events kept per frame; later ones are lost until the next poll.
constexpr int kMouseBufferSize = 16;
// Key presses and typed bytes kept per frame, in order; later ones are lost.
constexpr int kTypedBufferSize = 64;

// Key presses and releases kept per frame, in order; later ones are lost
// (the key table still ends right, so a held key still counts).
constexpr int kKeyEventBufferSize = 64;

// One change of a key: pressed (a repeat is none) or released.
struct KeyTransition {
    unsigned char key = 0;  // PC scan code, never 0
    bool down = false;
};

// One key press (key != 0, with the modifiers held) or one typed byte of
// text (key == 0), in the order they came.
struct TypedKey {
    unsigned char key = 0;  // PC scan code; 0 for a byte of text
    uint8_t modifiers = 0;  // InputEvent::kCtrl | kShift
    char byte = 0;          // the text byte when key == 0
};

struct InputState {
    // The snapshot, refreshed by pollInput once per frame.
    unsigned char keyState[256] = {};            // by PC scan code; bit 0x80 while down
    unsigned char keyPressed[256] = {};          // 1: pressed since the poll before, even if released again
    uint8_t mouseButtons = 0;                    // bit 0 left, bit 1 right
    uint8_t mouseButtonsPressed = 0;             // bits pressed since the poll before, even if released again
    int16_t cursorX = 0, cursorY = 0;            // window client pixels
    int16_t recentreX = 0, recentreY = 0;        // recentring target; -1, -1 when off
    TypedKey frameTyped[kTypedBufferSize] = {};  // this frame's presses and text
    int frameTypedCount = 0;
    // This frame's key changes in the order they came, so that a key pressed
    // and released between two polls still counts, as often as it was.
    KeyTransition frameKeyEvents[kKeyEventBufferSize] = {};
    int frameKeyEventCount = 0;

    // Since the last poll.
    struct ButtonEvent {
        uint8_t bit;  // 1 left, 2 right
        bool down;
    };
    bool ready = false;  // setupLL succeeded and no release since
    // The window the keys and the mouse come from, handed over by setupLL
    // (tests may set it directly); not owned: it outlives this state. Its
    // size places the window centre, and the cursor is read, warped, shown
    // and hidden through it. Null: no window (size 0, the cursor untouched).
    GlWindow* window = nullptr;
    unsigned char keysDown[256] = {};     // live key table, copied by the poll
    unsigned char keysPressed[256] = {};  // live: set by a press (not a repeat), moved out by the poll
    ButtonEvent buttonEvents[kMouseBufferSize] = {};
    int buttonEventCount = 0;
    bool mouseMoved = false;  // the poll reads the cursor again
    TypedKey typed[kTypedBufferSize] = {};
    int typedCount = 0;
    KeyTransition keyEvents[kKeyEventBufferSize] = {};
    int keyEventCount = 0;
};
