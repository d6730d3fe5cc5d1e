// KeyHelp: every key of the program with what it does, as the help overlay
// (F1 or H) lists them, the first keys first.
#pragma once

struct KeyHelpLine {
    const char* keys;
    const char* action;
};

extern const KeyHelpLine kKeyHelp[];
extern const int kKeyHelpCount;
