// InputEvent: one keyboard or mouse event as the platform layer hands it to
// the input layer, already translated from SDL: keys as classic PC scan
// codes, buttons as the bits the input layer keeps. Events the input layer
// has no use for (keys without a code, buttons other than left and right)
// are dropped in the translation, so every InputEvent means something.
// Typed text comes as its own kind: the characters the keyboard layout
// makes of the keys, UTF-8, for the search prompt.
#pragma once

#include <cstdint>

struct InputEvent {
    enum Kind : uint8_t {
        KeyDown,
        KeyUp,
        MouseMoved,
        ButtonDown,
        ButtonUp,
        Text
    };
    // Modifier bits held at a key event.
    static constexpr uint8_t kCtrl = 1;
    static constexpr uint8_t kShift = 2;
    static constexpr int kTextBytes = 16;  // longer typed text is cut

    Kind kind = MouseMoved;
    unsigned char key = 0;       // PC scan code (never 0) for KeyDown and KeyUp
    uint8_t button = 0;          // 1 left, 2 right, for ButtonDown and ButtonUp
    uint8_t modifiers = 0;       // kCtrl | kShift, for KeyDown and KeyUp
    char text[kTextBytes] = {};  // Text: UTF-8, zero-terminated, never empty
};
