// EventTranslation: SDL's keyboard and mouse events turned into InputEvents
// at the platform boundary, so the input layer never sees SDL. For the
// platform layer only.
#pragma once

#include <SDL.h>

#include "platform/InputEvent.h"

// Classic PC scan code for an SDL scan code; 0 for keys without one.
unsigned char pcScanCode(SDL_Scancode code);

// True with `out` filled for the events the input layer takes: key presses
// and releases of keys with a PC scan code, mouse motion, and presses and
// releases of the left and right buttons. False for everything else.
bool translateInputEvent(const SDL_Event& event, InputEvent& out);
