// WindowTitle: what the window's title shows and what it is worked out
// from between frames; the window system hears only of real changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct WindowTitle {
    std::string shown = "Kelvane";  // as the window was created
    std::string progress;           // the progress part last shown
    uint32_t progressAt = 0;        // when it was worked out, ms
    bool progressKnown = false;
    // Whether the help has been shown, in this run or, by the settings, an
    // earlier one: until then the title says how to open it.
    bool helpSeen = false;
    bool framesRunning = false;  // the frame loop runs: a long frame may say what it reads
    uint32_t frameStart = 0;     // ms, the current frame's start
    size_t foldersAtFrameStart = 0;
    size_t entriesAtFrameStart = 0;
    uint32_t frameProgressAt = 0;  // ms, when a long frame's reading last went into the title
};
