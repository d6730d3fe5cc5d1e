// The clipboard through SDL's video subsystem, which the window opened.
#include "platform/Clipboard.h"

#include <SDL.h>

bool copyToClipboard(const std::string& text, std::string& why) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        why = "no window system";
        return false;
    }
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        why = SDL_GetError();
        if (why.empty()) why = "the window system refused it";
        return false;
    }
    return true;
}
