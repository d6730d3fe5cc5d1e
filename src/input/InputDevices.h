// InputDevices: the keyboard and mouse snapshot the controls read each frame.
// Key codes are the classic PC scan codes (0x1E is A, 0xC8 is Up), one byte
// per code; a key is down when its byte has bit 0x80 set.
#pragma once

#include <cstdint>

#include "input/InputState.h"
#include "platform/GlWindow.h"
#include "platform/InputEvent.h"

enum KeyCode : unsigned char {
    KEY_ESCAPE = 0x01,
    KEY_BACKSPACE = 0x0E,
    KEY_Q = 0x10,
    KEY_W = 0x11,
    KEY_I = 0x17,
    KEY_ENTER = 0x1C,
    KEY_A = 0x1E,
    KEY_S = 0x1F,
    KEY_D = 0x20,
    KEY_F = 0x21,
    KEY_H = 0x23,
    KEY_K = 0x25,
    KEY_L = 0x26,
    KEY_Z = 0x2C,
    KEY_C = 0x2E,
    KEY_B = 0x30,
    KEY_N = 0x31,
    KEY_M = 0x32,
    KEY_SPACE = 0x39,
    KEY_F1 = 0x3B,
    KEY_F11 = 0x57,
    KEY_KP_ENTER = 0x9C,
    KEY_UP = 0xC8,
    KEY_LEFT = 0xCB,
    KEY_RIGHT = 0xCD,
    KEY_DOWN = 0xD0,
};

// Every function works on the InputState it is handed: the application
// owns one and feeds it the pump's events (input/InputPump.h); tests make
// their own.

// 0 when keyboard and mouse are ready, 1 on failure (the window was not
// made: the system gives keyboard and mouse only to a window). The input
// keeps the window (InputState::window).
int setupLL(InputState& input, GlWindow& window);
void releaseInput(InputState& input);
// Once per frame, after the events: the snapshot the controls read.
void pollInput(InputState& input);
// Takes one event; button events beyond kMouseBufferSize in a frame are lost.
void handleInputEvent(InputState& input, const InputEvent& event);

// Taps of the key that ended in this frame's snapshot: releases that follow
// a press, however short, counted in the order they came. `latched` is the
// caller's memory of the key being down across frames (a press in one frame
// and its release in a later one is one tap); false at start.
int keyTaps(const InputState& input, unsigned char key, bool& latched);

unsigned mouseButtonDown(const InputState& input, unsigned mask);  // mask 1 left, 2 right
int16_t mouseDeltaX(const InputState& input);                      // cursorX - window width / 2
int16_t mouseDeltaY(const InputState& input);                      // cursorY - window height / 2
void setRecentre(InputState& input, int dx, int dy);               // (-32768, -32768) switches recentring off
