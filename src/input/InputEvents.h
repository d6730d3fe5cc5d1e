// InputEvents: how the message pump hands SDL's keyboard and mouse events to
// the input layer. SDL stands in for the device drivers here: key events keep
// the key table, button events fill the per-frame buffer that pollInput
// drains, and motion events tell the poll to read the cursor.
#pragma once

#include <SDL.h>

// Takes one event; anything that is not keyboard or mouse is ignored.
void handleInputEvent(const SDL_Event& event);

// Classic PC scan code for an SDL scan code; 0 for keys without one.
unsigned char pcScanCode(SDL_Scancode code);

// Button events kept per frame; later ones are lost until the next poll.
constexpr int kMouseBufferSize = 16;
