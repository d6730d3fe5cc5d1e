// Clipboard: puts text on the window system's clipboard, the one thing of
// SDL the copy action needs.
#pragma once

#include <string>

// True when the clipboard holds text now; false with `why` otherwise (no
// window system, or it refused).
bool copyToClipboard(const std::string& text, std::string& why);
