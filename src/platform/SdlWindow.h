// SdlWindow: the SDL handle behind the one GL window, for the platform layer
// only (the rest of the program never sees SDL).
#pragma once

#include <SDL.h>

// Null until createGlWindow has made the window, and again after teardown.
SDL_Window* sdlWindow();
